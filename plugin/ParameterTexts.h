#pragma once

#include "ParameterTable.h"

#include <juce_core/juce_core.h>

// How a parameter's value reads, for a host, the editor's read-outs and the
// renderer: one function per format of the parameter table.
namespace Params
{
namespace detail
{
// Integer read-outs truncate rather than round, so a knob just short of a
// value never shows that value. Parameter values are snapped to a 0.0001 grid
// in float, which lands them a hair below the intended value (the 0.4 default
// is stored as 0.39999998); a nudge of a thousandth of the displayed unit,
// far finer than any real step, keeps those showing what was set.
inline constexpr float truncationNudge = 0.001f;

inline int truncatedForDisplay (float displayed)
{
    return static_cast<int> (displayed + truncationNudge);
}
} // namespace detail

inline juce::String valueText (TextFormat format, float value)
{
    using detail::truncatedForDisplay;
    using detail::truncationNudge;

    switch (format)
    {
        case TextFormat::percent:
            return juce::String (truncatedForDisplay (value * 100.0f)) + " %";

        case TextFormat::hertz:
            return juce::String (value, 2) + " Hz";

        case TextFormat::frequency:
            // The unit switch uses the same nudge, so a value a hair below
            // 1000 Hz reads 1.00 kHz rather than 1000 Hz.
            if (value + truncationNudge < 1000.0f)
                return juce::String (truncatedForDisplay (value)) + " Hz";

            return juce::String (value / 1000.0f, 2) + " kHz";

        case TextFormat::time:
        {
            const float milliseconds = value * 1000.0f;

            if (milliseconds + truncationNudge < 1000.0f)
                return juce::String (truncatedForDisplay (milliseconds)) + " ms";

            return juce::String (value, 2) + " s";
        }

        case TextFormat::decibels:
            return juce::String (value, 1) + " dB";
    }

    return {};
}
} // namespace Params
