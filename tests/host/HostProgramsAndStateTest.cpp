#include "HostedPlugin.h"

using vyr::test::loadBuiltPlugin;

namespace
{
// The hosted plug-in runs its controller on the host's message loop.
void letTheHostCatchUp()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

// Plays note 57 for half a second and returns channel 0, then lets the note
// die away so the next call starts from silence. The voices' start phases are
// fixed per note, so the same settings give the same samples.
std::vector<float> playNote (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    std::vector<float> out;

    for (int b = 0; b < 400; ++b)
    {
        midi.clear();
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 110), 0);
        if (b == 50)
            midi.addEvent (juce::MidiMessage::noteOff (1, 57), 0);
        buffer.clear();
        plugin.processBlock (buffer, midi);
        if (b < 50)
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 480);
    }

    plugin.releaseResources();
    return out;
}

double rms (const std::vector<float>& x, size_t start, size_t n)
{
    double sum = 0.0;
    for (size_t i = start; i < start + n; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) n);
}
} // namespace

TEST (HostPrograms, HostListsTheFourFactoryPrograms)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getNumPrograms(), 4);
    EXPECT_EQ (plugin->getProgramName (0), "Orvane");
    EXPECT_EQ (plugin->getProgramName (1), "Dark Strings");
    EXPECT_EQ (plugin->getProgramName (2), "Silky High");
    EXPECT_EQ (plugin->getProgramName (3), "Fast Swirl");
    EXPECT_EQ (plugin->getCurrentProgram(), 0);
}

TEST (HostPrograms, SelectingAProgramChangesTheSound)
{
    auto orvane = loadBuiltPlugin();
    auto dark = loadBuiltPlugin();
    ASSERT_NE (orvane, nullptr);
    ASSERT_NE (dark, nullptr);

    dark->setCurrentProgram (1);
    letTheHostCatchUp();
    EXPECT_EQ (dark->getCurrentProgram(), 1);

    // "Dark Strings" swells in over 0.6 s through a 2.5 kHz tone filter;
    // "Orvane" reaches full level in 0.25 s at 6 kHz.
    const auto a = playNote (*orvane);
    const auto b = playNote (*dark);
    EXPECT_LT (rms (b, 0, 4800), 0.6 * rms (a, 0, 4800));
    EXPECT_GT (rms (b, 0, 4800), 0.0);
}

TEST (HostState, StateSavedByOneInstanceRestoresIntoAnother)
{
    auto source = loadBuiltPlugin();
    auto target = loadBuiltPlugin();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    source->setCurrentProgram (2);
    source->getParameters()[4]->setValueNotifyingHost (0.2f); // attack
    source->getParameters()[6]->setValueNotifyingHost (0.8f); // drive
    letTheHostCatchUp();

    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    const auto before = playNote (*target);
    target->setStateInformation (state.getData(), (int) state.getSize());
    letTheHostCatchUp();

    // The drive and volume ramps start from each instance's previous setting,
    // so the first 20 ms may differ; from then on the sound is identical.
    const auto expected = playNote (*source);
    const auto restored = playNote (*target);
    const auto afterRamps = [] (const std::vector<float>& x) { return std::vector<float> (x.begin() + 1000, x.end()); };
    EXPECT_NE (afterRamps (before), afterRamps (expected));
    EXPECT_EQ (afterRamps (restored), afterRamps (expected));

    // The restored values also reach the host's view of the parameters.
    EXPECT_EQ (target->getParameters()[4]->getCurrentValueAsText(),
               source->getParameters()[4]->getCurrentValueAsText());
    EXPECT_EQ (target->getParameters()[6]->getCurrentValueAsText(), "80 %");
}
