#include "Params.h"

namespace Params
{
namespace
{
// Integer read-outs truncate rather than round, so a knob just short of a
// value never shows that value. Parameter values are snapped to a 0.0001 grid
// in float, which lands them a hair below the intended value (the 0.4 default
// is stored as 0.39999998); a nudge of a thousandth of the displayed unit,
// far finer than any real step, keeps those showing what was set.
constexpr float truncationNudge = 0.001f;

int truncatedForDisplay (float displayed)
{
    return static_cast<int> (displayed + truncationNudge);
}
} // namespace

juce::String percentText (float value, int)
{
    return juce::String (truncatedForDisplay (value * 100.0f)) + " %";
}

juce::String hertzText (float value, int)
{
    return juce::String (value, 2) + " Hz";
}

juce::String frequencyText (float value, int)
{
    // The unit switch uses the same nudge, so a value a hair below 1000 Hz
    // reads 1.00 kHz rather than 1000 Hz.
    if (value + truncationNudge < 1000.0f)
        return juce::String (truncatedForDisplay (value)) + " Hz";

    return juce::String (value / 1000.0f, 2) + " kHz";
}

juce::String timeText (float value, int)
{
    const float milliseconds = value * 1000.0f;

    if (milliseconds + truncationNudge < 1000.0f)
        return juce::String (truncatedForDisplay (milliseconds)) + " ms";

    return juce::String (value, 2) + " s";
}

juce::String decibelText (float value, int)
{
    return juce::String (value, 1) + " dB";
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    using TextFunction = juce::String (*) (float, int);
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;

    const auto add = [&params] (const char* id, const char* name, float min, float max, float defaultValue, float skew,
                                TextFunction text)
    {
        // A step of 0.0001 for every parameter, tone and volume included: fine
        // enough that automation never sounds stepped.
        params.push_back (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (min, max, 0.0001f, skew), defaultValue,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (text)));
    };

    // Skews below 1 give the low end more travel (times and frequencies are
    // heard logarithmically); the volume skew puts -10 dB near the middle.
    add (ids::octave, "Octave Layer", 0.0f, 1.0f, 0.4f, 1.0f, percentText);
    add (ids::ensemble, "Ensemble", 0.0f, 1.0f, 0.7f, 1.0f, percentText);
    add (ids::rate, "Rate", 0.1f, 8.0f, 0.8f, 0.4f, hertzText);
    add (ids::tone, "Tone", 500.0f, 16000.0f, 6000.0f, 0.3f, frequencyText);
    add (ids::attack, "Attack", 0.01f, 3.0f, 0.25f, 0.3f, timeText);
    add (ids::release, "Release", 0.01f, 5.0f, 0.6f, 0.3f, timeText);
    add (ids::drive, "Drive", 0.0f, 1.0f, 0.15f, 1.0f, percentText);
    add (ids::volume, "Volume", -60.0f, 6.0f, -10.0f, 2.5f, decibelText);

    return { params.begin(), params.end() };
}
} // namespace Params
