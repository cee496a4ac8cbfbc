#include "HostedParameters.h"

#include "plugin/ParameterTexts.h"

#include <cmath>
#include <limits>

namespace rezudo
{
namespace
{
// The VST3 parameter number JUCE's wrapper derives from a parameter id.
juce::String vst3NumberForId (const juce::String& id)
{
    return juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);
}

bool parameterHasId (juce::AudioProcessorParameter& parameter, const juce::String& id)
{
    auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter);

    if (withId == nullptr)
        return false;

    const auto hostedId = withId->getParameterID();
    return hostedId == id || hostedId.endsWith (":" + id) || hostedId == vst3NumberForId (id);
}

// Where a predicate first holds walking from `start` in `direction`: the
// step doubles until it holds, then the gap is halved down to nothing.
// Returns NaN if it never holds.
template <typename Predicate> double crossing (Predicate holds, double start, double direction)
{
    double step = 1.0e-6 * juce::jmax (1.0, std::abs (start));

    while (! holds (start + direction * step))
    {
        step *= 2.0;

        if (step > 1.0e12)
            return std::numeric_limits<double>::quiet_NaN();
    }

    double outside = start, inside = start + direction * step;

    for (int i = 0; i < 64; ++i)
    {
        const double middle = 0.5 * (outside + inside);
        (holds (middle) ? inside : outside) = middle;
    }

    return inside;
}
} // namespace

const juce::StringArray& productParameterIds()
{
    static const auto ids = []
    {
        juce::StringArray all;

        for (const auto& parameter : Params::parameters)
            all.add (parameter.id);

        return all;
    }();

    return ids;
}

juce::String productText (const juce::String& id, float value)
{
    for (const auto& parameter : Params::parameters)
        if (id == parameter.id)
            return Params::valueText (parameter.text, value);

    return {};
}

juce::String idOf (juce::AudioProcessorParameter& parameter)
{
    for (const auto& id : productParameterIds())
        if (parameterHasId (parameter, id))
            return id;

    if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        return withId->getParameterID().fromLastOccurrenceOf (":", false, false);

    return {};
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    for (auto* parameter : plugin.getParameters())
        if (parameterHasId (*parameter, id))
            return parameter;

    return nullptr;
}

juce::String knownIds (juce::AudioPluginInstance& plugin)
{
    juce::StringArray ids;

    for (auto* parameter : plugin.getParameters())
        if (const auto id = idOf (*parameter); productParameterIds().contains (id))
            ids.add (id);

    return ids.joinIntoString (", ");
}

// The hosted parameter is the only authority on its range, and it speaks
// only in normalised values and texts. Its text conversion clamps, so a value
// that lands on an end of the range is looked at more closely: the end is
// found where the conversion leaves 0 or 1, and the value is refused if it
// lies beyond that by more than the parameter's last step (a parameter that
// snaps to steps leaves the end half a step early), or than float rounding.
bool naturalToNormalised (juce::AudioProcessorParameter& parameter, double value, float& normalised)
{
    const auto toNormalised = [&parameter] (double v) { return parameter.getValueForText (juce::String (v, 9)); };

    normalised = toNormalised (value);

    if (normalised > 0.0f && normalised < 1.0f)
        return true;

    // 1 walks down from the top end, -1 up from the bottom end.
    const double inward = normalised >= 1.0f ? -1.0 : 1.0;
    const auto leftEnd = [&] (double v) { return inward < 0.0 ? toNormalised (v) < 1.0f : toNormalised (v) > 0.0f; };
    const double end = crossing (leftEnd, value, inward);

    if (! std::isfinite (end))
        return false;

    const float stair = toNormalised (end);
    const auto leftStair = [&] (double v)
    { return inward < 0.0 ? toNormalised (v) < stair : toNormalised (v) > stair; };
    const double stairEnd = crossing (leftStair, end, inward);
    const double step = std::isfinite (stairEnd) ? std::abs (stairEnd - end) : 0.0;

    const double beyond = (value - end) * -inward;
    return beyond <= step + 1.0e-6 * juce::jmax (1.0, std::abs (value));
}
} // namespace rezudo
