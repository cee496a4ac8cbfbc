#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Numbers with units, as a user writes them on the command line and as a
// plug-in writes them in its value texts ("250 ms", "2.50 kHz", "-6dB").
// A hosted plug-in tells its host nothing about units but its texts, so the
// renderer reads the units from there and converts with this fixed table.
namespace rezudo
{
struct Unit
{
    const char* symbol; // as the product writes it
    double factor;      // one of it in the parameter's natural unit (a fraction, seconds, hertz, decibels)
};

// The unit with this symbol in any case (no two differ only in case), or
// nullptr for one the table does not have.
const Unit* findUnit (const juce::String& symbol);

// The table's symbols, comma-separated, for messages.
juce::String knownUnitSymbols();

// A decimal number and what follows it, trimmed: the unit, empty for a bare
// number. resolution is one in the number's last written digit, which is as
// close as a text can say what value it stands for.
struct Amount
{
    double number = 0.0;
    juce::String unit;
    double resolution = 0.0;
};

// "250ms", "250 ms", "-6dB", "2500", "1.5e3 Hz"; nothing for a text that does
// not start with a finite decimal number ("bright", "0x10", "inf", "").
std::optional<Amount> readAmount (const juce::String& text);
} // namespace rezudo
