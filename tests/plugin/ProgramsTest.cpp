#include "ProcessorHarness.h"

#include "plugin/Presets.h"

using vyr::test::setParameter;

namespace
{
std::map<juce::String, float> naturalValues (StringProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());
    return values;
}

// Records which parameters reported a change to the host, in order.
struct HostListener : juce::AudioProcessorListener
{
    std::vector<int> changedIndices;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        changedIndices.push_back (index);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};
} // namespace

TEST (Programs, FourFactoryProgramsWithFixedNames)
{
    StringProcessor p;
    ASSERT_EQ (p.getNumPrograms(), 4);

    const char* names[] = { "Orvane", "Dark Strings", "Silky High", "Fast Swirl" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (p.getProgramName (i), names[i]);
        EXPECT_EQ (Presets::getFactoryPresets()[(size_t) i].name, names[i]);
    }

    EXPECT_EQ (p.getProgramName (-1), "");
    EXPECT_EQ (p.getProgramName (4), "");

    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getProgramName (0), "Orvane");
}

TEST (Programs, EachProgramWritesItsValuesAndNothingElse)
{
    struct Case
    {
        int program;
        std::map<juce::String, float> values;
    };

    const Case cases[] = {
        { 0, { { "octave", 0.4f }, { "ensemble", 0.7f }, { "rate", 0.8f }, { "tone", 6000.0f } } },
        { 1,
          { { "octave", 0.2f },
            { "ensemble", 0.5f },
            { "rate", 0.5f },
            { "tone", 2500.0f },
            { "attack", 0.6f },
            { "release", 1.5f } } },
        { 2, { { "octave", 0.7f }, { "ensemble", 0.8f }, { "rate", 1.2f }, { "tone", 10000.0f } } },
        { 3, { { "octave", 0.4f }, { "ensemble", 0.9f }, { "rate", 4.0f }, { "tone", 7000.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        StringProcessor p;

        // Start from values no program uses, so untouched ones stand out.
        const std::map<juce::String, float> start { { "octave", 0.95f },  { "ensemble", 0.05f }, { "rate", 7.5f },
                                                    { "tone", 15000.0f }, { "attack", 2.5f },    { "release", 4.5f },
                                                    { "drive", 0.9f },    { "volume", 3.0f } };
        for (auto& [id, value] : start)
            setParameter (p, id.toRawUTF8(), value);

        p.setCurrentProgram (c.program);
        EXPECT_EQ (p.getCurrentProgram(), c.program);

        for (auto& [id, value] : naturalValues (p))
        {
            SCOPED_TRACE (id);
            const auto listed = c.values.find (id);
            const float expected = listed != c.values.end() ? listed->second : start.at (id);
            EXPECT_NEAR (value, expected, 1.0e-3f * std::max (1.0f, std::abs (expected)));
            // The audio code sees the same value.
            EXPECT_EQ (p.apvts.getRawParameterValue (id)->load(), value);
        }
    }
}

TEST (Programs, PresetsAreAppliedInOrderAndReportedToTheHost)
{
    StringProcessor p;
    HostListener host;
    p.addListener (&host);

    p.setCurrentProgram (3);
    EXPECT_EQ (host.changedIndices, (std::vector<int> { 0, 1, 2, 3 })); // octave, ensemble, rate, tone

    // Rate 4 Hz is about three quarters of the way along its skewed travel.
    EXPECT_NEAR (p.getParameters()[2]->getValue(), 0.75f, 0.01f);

    // Choosing the current program again restores it after a knob moved.
    setParameter (p, "tone", 900.0f);
    host.changedIndices.clear();
    p.setCurrentProgram (3);
    EXPECT_EQ (host.changedIndices, (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("tone")->load(), 7000.0f);

    p.removeListener (&host);
}

TEST (Programs, PartialPresetsLeaveEarlierValuesInPlace)
{
    StringProcessor p;
    p.setCurrentProgram (1);
    p.setCurrentProgram (0);

    EXPECT_NEAR (p.apvts.getRawParameterValue ("attack")->load(), 0.6f, 1.0e-4f);
    EXPECT_NEAR (p.apvts.getRawParameterValue ("release")->load(), 1.5f, 1.0e-4f);
    EXPECT_NEAR (p.apvts.getRawParameterValue ("drive")->load(), 0.15f, 1.0e-4f);
    EXPECT_NEAR (p.apvts.getRawParameterValue ("volume")->load(), -10.0f, 1.0e-4f);
}

TEST (Programs, OutOfRangeIndicesChangeNothing)
{
    StringProcessor p;
    p.setCurrentProgram (2);
    const auto before = naturalValues (p);

    for (int index : { -1, 4, 1000, std::numeric_limits<int>::min() })
    {
        SCOPED_TRACE (index);
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), 2);
        EXPECT_EQ (naturalValues (p), before);
    }
}

TEST (Programs, ConstructionHoldsProgramZeroWithoutApplyingIt)
{
    StringProcessor p;
    EXPECT_EQ (p.getCurrentProgram(), 0);

    for (auto& [id, value] : Presets::getFactoryPresets()[0].values)
        EXPECT_NEAR (p.apvts.getRawParameterValue (id)->load(), value, 1.0e-6f * std::abs (value)) << id;
}
