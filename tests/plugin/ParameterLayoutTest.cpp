/*
 * Checks the processor's parameters as a host sees them: count, order, IDs, ranges, defaults,
 * clamping, and the text shown for and read from values. Each test builds its own StringProcessor
 * and compares it row by row against parameterTable, so the table's order must match the order
 * getParameters() returns. Natural values go through convertTo0to1 and convertFrom0to1 wherever a
 * host-facing call takes or returns a normalised value.
 */
#include "plugin/PluginProcessor.h"
#include "support/PluginTables.h"

#include <gtest/gtest.h>

#include <cmath>

using vyr::test::numParameters;
using vyr::test::parameterTable;

namespace
{
juce::AudioParameterFloat& floatParameter (StringProcessor& processor, int index)
{
    // Looks the parameter up by its host index, so index i here means row i of parameterTable.
    auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (processor.getParameters()[index]);
    EXPECT_NE (parameter, nullptr);
    return *parameter;
}
} // namespace

TEST (ParameterLayout, HostSeesEightParametersInOrderWithRangesAndDefaults)
{
    StringProcessor processor;
    // Stops the test before the loop below can index past either list when the counts differ.
    ASSERT_EQ (processor.getParameters().size(), numParameters);

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);
        auto& parameter = floatParameter (processor, i);

        EXPECT_EQ (parameter.getParameterID(), row.id);
        EXPECT_EQ (parameter.getVersionHint(), 1);
        EXPECT_EQ (parameter.getName (100), row.name);
        EXPECT_FLOAT_EQ (parameter.range.start, row.min);
        EXPECT_FLOAT_EQ (parameter.range.end, row.max);
        // Every parameter snaps to a 0.0001 grid, which is why FormatsShowSnappedValuesAsSet feeds
        // the text formats values a hair below the ones set.
        EXPECT_FLOAT_EQ (parameter.range.interval, 0.0001f);
        EXPECT_FLOAT_EQ (parameter.range.skew, row.skew);
        EXPECT_FALSE (parameter.range.symmetricSkew);
        EXPECT_TRUE (parameter.isAutomatable());
        EXPECT_FALSE (parameter.isMetaParameter());
        EXPECT_EQ (parameter.getLabel(), "");
        EXPECT_EQ (parameter.getCurrentValueAsText(), row.defaultText);

        EXPECT_FLOAT_EQ (parameter.get(), row.defaultValue);
        // Reached through the base class, getDefaultValue and getValue give the normalised 0..1
        // values a host stores, not the natural value get() returns.
        const juce::AudioProcessorParameter& asHostSeesIt = parameter;
        EXPECT_NEAR (asHostSeesIt.getDefaultValue(), row.normalisedDefault, 1.0e-4);
        EXPECT_NEAR (asHostSeesIt.getValue(), row.normalisedDefault, 1.0e-4);

        // What the audio code reads is the natural value, not the normalised one.
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (row.id)->load(), row.defaultValue);
    }

    // The volume default sits just under the middle of the travel.
    EXPECT_LT (processor.getParameters()[7]->getDefaultValue(), 0.5f);
}

TEST (ParameterLayout, InstancesDoNotShareParameters)
{
    StringProcessor a, b;
    // Moving instance a's first parameter to 0.9 must leave instance b's at its default, so each
    // processor has to own its parameter objects.
    a.getParameters()[0]->setValueNotifyingHost (0.9f);
    EXPECT_NEAR (b.getParameters()[0]->getValue(), parameterTable[0].normalisedDefault, 1.0e-6);
}

TEST (ParameterLayout, NormalisedEndsMapToRangeEnds)
{
    StringProcessor processor;

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);
        auto& parameter = floatParameter (processor, i);

        // The normalised ends must land exactly on the row's min and max, whatever the row's skew.
        parameter.setValueNotifyingHost (0.0f);
        EXPECT_FLOAT_EQ (parameter.get(), row.min);
        parameter.setValueNotifyingHost (1.0f);
        EXPECT_FLOAT_EQ (parameter.get(), row.max);

        // Out-of-range requests from a host are clamped, never stored.
        parameter.setValueNotifyingHost (1.5f);
        EXPECT_FLOAT_EQ (parameter.get(), row.max);
        parameter.setValueNotifyingHost (-0.5f);
        EXPECT_FLOAT_EQ (parameter.get(), row.min);
    }
}

namespace
{
// One display check: a parameter ID, a natural value, and the exact text the host should show for
// it.
struct TextCase
{
    const char* id;
    float value;
    const char* text;
};

// Switch points are strict and integer read-outs truncate.
const TextCase textCases[] = {
    { "octave", 0.4f, "40 %" },       { "octave", 0.999f, "99 %" },     { "octave", 1.0f, "100 %" },
    { "octave", 0.0f, "0 %" },        { "ensemble", 0.7f, "70 %" },     { "drive", 0.15f, "15 %" },
    { "rate", 0.8f, "0.80 Hz" },      { "rate", 8.0f, "8.00 Hz" },      { "rate", 0.1f, "0.10 Hz" },
    { "tone", 500.0f, "500 Hz" },     { "tone", 999.9f, "999 Hz" },     { "tone", 999.99f, "999 Hz" },
    { "tone", 1000.0f, "1.00 kHz" },  { "tone", 6000.0f, "6.00 kHz" },  { "tone", 16000.0f, "16.00 kHz" },
    { "attack", 0.01f, "10 ms" },     { "attack", 0.25f, "250 ms" },    { "attack", 0.999f, "999 ms" },
    { "attack", 1.0f, "1.00 s" },     { "attack", 1.5f, "1.50 s" },     { "release", 0.6f, "600 ms" },
    { "release", 5.0f, "5.00 s" },    { "volume", -10.0f, "-10.0 dB" }, { "volume", 6.0f, "6.0 dB" },
    { "volume", -60.0f, "-60.0 dB" },
};
} // namespace

TEST (ParameterLayout, ValueTextsAsTheHostShowsThem)
{
    StringProcessor processor;

    for (const auto& c : textCases)
    {
        // Four decimals in the trace keep close cases apart, such as tone 999.9 and 999.99.
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value, 4));
        auto* parameter = processor.apvts.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);
        // getText takes a normalised value, so the natural value is converted first. For example,
        // tone 999.99 must read "999 Hz" and only 1000 reads "1.00 kHz".
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (c.value), 100), c.text);
    }
}

TEST (ParameterLayout, FormatsShowSnappedValuesAsSet)
{
    // Values as the 0.0001 grid stores them in float, a hair below what was set.
    EXPECT_EQ (Params::valueText (Params::TextFormat::percent, 0.39999998f), "40 %");
    // Multiplying 0.14999999 by 100 and truncating would give 14 %, so this passes only if the
    // percent format allows for the grid's float error.
    EXPECT_EQ (Params::valueText (Params::TextFormat::percent, 0.14999999f), "15 %");
    EXPECT_EQ (Params::valueText (Params::TextFormat::time, 0.59999996f), "600 ms");
    EXPECT_EQ (Params::valueText (Params::TextFormat::time, 0.99999994f), "1.00 s");
    EXPECT_EQ (Params::valueText (Params::TextFormat::frequency, 999.99994f), "1.00 kHz");
    // ... while genuinely lower values still truncate.
    EXPECT_EQ (Params::valueText (Params::TextFormat::percent, 0.9999f), "99 %");
    EXPECT_EQ (Params::valueText (Params::TextFormat::time, 0.9999f), "999 ms");
    EXPECT_EQ (Params::valueText (Params::TextFormat::frequency, 999.99f), "999 Hz");
}

TEST (ParameterLayout, ValueTextsAtMidTravel)
{
    // Here each value is a normalised 0.5 passed straight to getText, so the expected texts show
    // where each skew puts mid travel, such as rate at 1.50 Hz.
    const TextCase midTravel[] = {
        { "rate", 0.5f, "1.50 Hz" },   { "tone", 0.5f, "2.04 kHz" },   { "attack", 0.5f, "306 ms" },
        { "release", 0.5f, "505 ms" }, { "volume", 0.5f, "-10.0 dB" },
    };

    StringProcessor processor;

    for (const auto& c : midTravel)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (processor.apvts.getParameter (c.id)->getText (c.value, 100), c.text);
    }

    // Mid travel on volume is about -9.98 dB, which the one-decimal format shows as "-10.0 dB".
    EXPECT_NEAR (processor.apvts.getParameter ("volume")->convertFrom0to1 (0.5f), -9.98f, 0.01f);
}

TEST (ParameterLayout, TypedTextIsReadInNaturalUnits)
{
    struct Case
    {
        const char* id;
        const char* text;
        float natural;
    };

    // Typed text is read as a number in natural units whatever suffix follows, and the result is
    // then clamped. The text "abc" is expected to come back as 0.1 on rate.
    const Case cases[] = {
        { "attack", "0.25", 0.25f },  { "attack", "250 ms", 3.0f },  // 250 seconds, clamped to the maximum
        { "tone", "2500", 2500.0f },  { "tone", "2.5 kHz", 500.0f }, // 2.5 Hz, clamped to the minimum
        { "volume", "-6 dB", -6.0f }, { "octave", "0.5", 0.5f },     { "rate", "abc", 0.1f },
    };

    StringProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " '" + c.text + "'");
        auto* parameter = processor.apvts.getParameter (c.id);
        // getValueForText returns a normalised value, so it is converted back to natural units
        // before the comparison, within 0.001.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText (c.text)), c.natural, 1.0e-3f);
    }
}
