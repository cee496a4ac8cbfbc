#include "Units.h"

#include <cmath>
#include <cstdlib>

namespace rezudo
{
namespace
{
// The units the product's parameters show. Per cent, milliseconds and
// kilohertz are the only ones that are not the natural unit itself.
const Unit units[] = {
    { "%", 0.01 }, { "ms", 0.001 }, { "s", 1.0 }, { "Hz", 1.0 }, { "kHz", 1000.0 }, { "dB", 1.0 },
};

bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}
} // namespace

const Unit* findUnit (const juce::String& symbol)
{
    for (const auto& unit : units)
        if (symbol.equalsIgnoreCase (unit.symbol))
            return &unit;

    return nullptr;
}

juce::String knownUnitSymbols()
{
    juce::StringArray symbols;

    for (const auto& unit : units)
        symbols.add (unit.symbol);

    return symbols.joinIntoString (", ");
}

// The number is scanned by hand rather than by strtod alone, which would
// also take hexadecimal ("0x1A"), "inf" and "nan", and would read the "e" of
// a unit as an exponent with no digits.
std::optional<Amount> readAmount (const juce::String& text)
{
    const auto trimmed = text.trim();
    int i = 0;
    const auto at = [&trimmed] (int index) { return trimmed[index]; };

    if (at (i) == '+' || at (i) == '-')
        ++i;

    int digits = 0, decimals = 0;

    for (; isDigit (at (i)); ++i)
        ++digits;

    if (at (i) == '.')
        for (++i; isDigit (at (i)); ++i)
            ++digits, ++decimals;

    if (digits == 0)
        return std::nullopt;

    int exponent = 0;

    if (at (i) == 'e' || at (i) == 'E')
    {
        int j = i + 1;

        if (at (j) == '+' || at (j) == '-')
            ++j;

        if (isDigit (at (j)))
        {
            while (isDigit (at (j)))
                ++j;

            exponent = trimmed.substring (i + 1, j).getIntValue();
            i = j;
        }
    }

    const auto numberText = trimmed.substring (0, i).toStdString();
    char* end = nullptr;
    const double number = std::strtod (numberText.c_str(), &end);

    if (end != numberText.c_str() + numberText.size() || ! std::isfinite (number))
        return std::nullopt;

    return Amount { number, trimmed.substring (i).trim(), std::pow (10.0, exponent - decimals) };
}
} // namespace rezudo
