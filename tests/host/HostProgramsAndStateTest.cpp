#include "HostedPlugin.h"

#include "support/BlockFixture.h"
#include "support/BufferMatch.h"
#include "support/PluginTables.h"
#include "support/WindowSupport.h"

using namespace vyr::test;

namespace
{
// The hosted plug-in runs its controller on the host's message loop.
void letTheHostCatchUp()
{
    pumpMessages (100);
}

// Plays note 57 for half a second and returns channel 0, then lets the note
// die away so the next call starts from silence. The voices' start phases are
// fixed per note, so the same settings give the same samples.
std::vector<float> playNote (juce::AudioPluginInstance& plugin)
{
    BlockFixture f (plugin, 48000.0, 480, 2);
    f.noteOn (57, 110);
    f.noteOff (57, f.samplesIn (0.5));
    const auto played = f.render (f.samplesIn (0.5)).audio[0];
    f.render (f.samplesIn (3.5));
    return played;
}
} // namespace

TEST (HostPrograms, HostListsTheFourFactoryPrograms)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getNumPrograms(), numPrograms());
    for (int i = 0; i < numPrograms(); ++i)
        EXPECT_EQ (plugin->getProgramName (i), programTable()[(size_t) i].name);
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
    auto& sourceAttack = hostedParameter (*source, parameterIndex ("attack"));
    auto& sourceDrive = hostedParameter (*source, parameterIndex ("drive"));
    sourceAttack.setValueNotifyingHost (0.2f);
    sourceDrive.setValueNotifyingHost (0.8f);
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
    const auto afterRamps = [] (const std::vector<float>& x) { return Samples (x).from (1000); };
    EXPECT_FALSE (samplesMatch (afterRamps (before), afterRamps (expected)));
    EXPECT_TRUE (samplesMatch (afterRamps (restored), afterRamps (expected)));

    // The restored values also reach the host's view of the parameters.
    EXPECT_EQ (hostedParameter (*target, parameterIndex ("attack")).getCurrentValueAsText(),
               sourceAttack.getCurrentValueAsText());
    EXPECT_EQ (hostedParameter (*target, parameterIndex ("drive")).getCurrentValueAsText(), "80 %");
}
