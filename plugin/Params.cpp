#include "Params.h"

namespace Params
{
juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;

    for (const auto& p : parameters)
    {
        const auto text = [format = p.text] (float value, int) { return valueText (format, value); };

        // A step of 0.0001 for every parameter, tone and volume included: fine
        // enough that automation never sounds stepped.
        params.push_back (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { p.id, 1 }, p.name, juce::NormalisableRange<float> (p.min, p.max, 0.0001f, p.skew),
            p.defaultValue, juce::AudioParameterFloatAttributes().withStringFromValueFunction (text)));
    }

    return { params.begin(), params.end() };
}
} // namespace Params
