/*
 * Checks what a freshly built StringProcessor reports to a host before any audio runs: its name
 * and MIDI capabilities, the build-time plugin macros, a fixed eight-second tail, its
 * synthesiser's voices and sound, zeroed meter slots, voice parameters bound to the tree's own
 * atomics, and which output layouts it accepts. Each test builds its own processor, so nothing
 * carries over between them.
 */
#include "plugin/PluginProcessor.h"
#include "plugin/StringVoice.h"

#include <gtest/gtest.h>

TEST (ProcessorIdentity, NameCapabilitiesAndBuildSettings)
{
    StringProcessor processor;

    EXPECT_EQ (processor.getName(), "VYR REZUDO");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());

    EXPECT_STREQ (JucePlugin_Name, "VYR REZUDO");
    EXPECT_STREQ (JucePlugin_Manufacturer, "VYR Audio");
    EXPECT_STREQ (JucePlugin_VersionString, "0.1.0");
    EXPECT_STREQ (JucePlugin_Vst3Category, "Instrument|Synth");
    EXPECT_EQ (JucePlugin_ManufacturerCode, 0x56797276); // 'Vyrv'
    EXPECT_EQ (JucePlugin_PluginCode, 0x56797431);       // 'Vyt1'
    EXPECT_EQ (JucePlugin_IsSynth, 1);
    EXPECT_EQ (JucePlugin_WantsMidiInput, 1);
    EXPECT_EQ (JucePlugin_ProducesMidiOutput, 0);
}

TEST (ProcessorIdentity, TailIsEightSecondsWhateverTheRelease)
{
    StringProcessor processor;
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 8.0);

    // setValueNotifyingHost takes the normalised 0..1 value, so 1.0 drives release to the top of
    // its range, which the next line pins at 5 seconds.
    processor.apvts.getParameter ("release")->setValueNotifyingHost (1.0f);
    // ASSERT rather than EXPECT, because if release had not reached its maximum, the unchanged
    // tail that follows would prove nothing.
    ASSERT_FLOAT_EQ (processor.apvts.getRawParameterValue ("release")->load(), 5.0f);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 8.0);
}

TEST (ProcessorIdentity, StateRightAfterConstruction)
{
    StringProcessor processor;

    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Eight voices with stealing enabled means a ninth held note takes over a sounding voice
    // instead of being dropped.
    EXPECT_EQ (processor.synth.getNumVoices(), 8);
    EXPECT_EQ (processor.synth.getNumSounds(), 1);
    EXPECT_TRUE (processor.synth.isNoteStealingEnabled());

    // dynamic_cast yields null for any voice that is not a StringVoice, so every slot must hold
    // one.
    for (int i = 0; i < processor.synth.getNumVoices(); ++i)
        EXPECT_NE (dynamic_cast<StringVoice*> (processor.synth.getVoice (i)), nullptr);

    for (auto& slot : processor.meterLevels)
        EXPECT_EQ (slot.load(), 0.0f);

    // The voices read exactly the parameter values the host sees.
    EXPECT_EQ (processor.voiceParams.octave, processor.apvts.getRawParameterValue ("octave"));
    // These compare addresses, not loaded values, so each field must point at the tree's own
    // atomic; a copy would go stale once the host moves a knob.
    EXPECT_EQ (processor.voiceParams.tone, processor.apvts.getRawParameterValue ("tone"));
    EXPECT_EQ (processor.voiceParams.attack, processor.apvts.getRawParameterValue ("attack"));
    EXPECT_EQ (processor.voiceParams.release, processor.apvts.getRawParameterValue ("release"));

    EXPECT_EQ (processor.apvts.state.getType().toString(), "PARAMETERS");
}

TEST (ProcessorIdentity, OneStereoOutputBusNamedOutputAndNoInput)
{
    StringProcessor processor;

    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);

    auto* bus = processor.getBus (false, 0);
    EXPECT_EQ (bus->getName(), "Output");
    EXPECT_TRUE (bus->isEnabled());
    EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST (ProcessorIdentity, BusRuleAcceptsMonoAndStereoOnly)
{
    // One row per layout; when hasOutputBus is false, output is ignored and the layout has no
    // output bus at all.
    struct Case
    {
        const char* what;
        juce::AudioChannelSet output;
        bool hasOutputBus;
        bool supported;
    };

    const Case cases[] = {
        { "stereo", juce::AudioChannelSet::stereo(), true, true },
        { "mono", juce::AudioChannelSet::mono(), true, true },
        { "5.1", juce::AudioChannelSet::create5point1(), true, false },
        { "quadraphonic", juce::AudioChannelSet::quadraphonic(), true, false },
        { "disabled output", juce::AudioChannelSet::disabled(), true, false },
        { "no output bus", {}, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StringProcessor processor;

        juce::AudioProcessor::BusesLayout layout;
        if (c.hasOutputBus)
            layout.outputBuses.add (c.output);

        // isBusesLayoutSupported only asks, while setBusesLayout below applies the layout; it is
        // skipped when there is no bus to read back.
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported);

        // A refused layout leaves the processor as it was.
        if (c.hasOutputBus)
        {
            EXPECT_EQ (processor.setBusesLayout (layout), c.supported);
            // For 5.1, for example, setBusesLayout returns false and the bus still reports the
            // default stereo.
            const auto expected = c.supported ? c.output : juce::AudioChannelSet::stereo();
            EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), expected);
        }
    }
}
