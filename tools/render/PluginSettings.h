#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Units.h"

#include <ostream>
#include <utility>
#include <vector>

// What a user sets on a hosted plug-in before it plays: a factory program
// and parameter values. Every setting is checked against the plug-in before
// any is applied, so a mistake costs nothing and changes nothing.
namespace rezudo
{
struct PluginSettings
{
    int program = -1;                                                         // -1: leave the plug-in's current program
    std::vector<std::pair<juce::AudioProcessorParameter*, float>> parameters; // normalised, in the order given
};

// The program by its exact name, else by its name in any case; -1 if none.
int findProgram (juce::AudioPluginInstance& plugin, const juce::String& name);

// The plug-in's program names, quoted and comma-separated, for messages.
juce::String programNames (juce::AudioPluginInstance& plugin);

// Checks a program name (empty: none) and (id, value in a unit the
// parameter shows, or bare) pairs against the plug-in. On a mistake, returns
// false and says which setting and what the plug-in offers instead.
bool resolveSettings (juce::AudioPluginInstance& plugin, const juce::String& program,
                      const std::vector<std::pair<juce::String, Amount>>& values, PluginSettings& resolved,
                      juce::String& error);

// The plug-in's name, programs and the parameters a user can set, with
// their current values and ranges as the plug-in shows them, and how --set
// reads a value.
void listPlugin (juce::AudioPluginInstance& plugin, std::ostream& out);
} // namespace rezudo
