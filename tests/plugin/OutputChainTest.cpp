#include "support/BufferMatch.h"
#include "support/PluginTables.h"
#include "support/ProcessorFixture.h"
#include "support/ProcessorSupport.h"
#include "support/ReferenceRun.h"

using namespace vyr::test;

namespace
{
constexpr float tolerance = 1.0e-6f;

struct Scenario
{
    const char* what;
    double sampleRate;
    int channels;
    std::vector<int> blockSizes; // cycled through
};
} // namespace

// The processor against the independent model: voices, ensemble (stereo
// only), drive and volume ramp, with notes overlapping and released and every
// parameter moving between blocks.
TEST (OutputChain, MatchesTheReferenceModelSampleBySample)
{
    const Scenario scenarios[] = {
        { "stereo 48 kHz, 512-sample blocks", 48000.0, 2, { 512 } },
        { "mono 44.1 kHz, 100-sample blocks", 44100.0, 1, { 100 } },
        { "stereo 96 kHz, varying blocks incl. empty ones", 96000.0, 2, { 1, 7, 0, 64, 333, 4096 } },
        { "stereo 22.05 kHz, tiny blocks", 22050.0, 2, { 3, 1, 16 } },
    };

    for (const auto& s : scenarios)
    {
        SCOPED_TRACE (s.what);
        ReferenceRun run (s.sampleRate, s.channels);
        juce::Random random (1234);
        float worst = 0.0f;
        int samplesRendered = 0, block = 0;

        const auto renderFor = [&] (double seconds, bool moveParameters)
        {
            const int target = samplesRendered + (int) (seconds * s.sampleRate);
            while (samplesRendered < target)
            {
                if (moveParameters)
                    for (const auto& row : parameterTable)
                        setParameter (run.fixture.processor, row.id, automationValue (row, random.nextFloat(), 0.3f));

                const int n = s.blockSizes[(size_t) block++ % s.blockSizes.size()];
                worst = std::max (worst, run.renderBlock (n));
                samplesRendered += n == 0 ? 1 : n; // an empty block still counts as a step
            }
        };

        auto& f = run.fixture;
        f.noteOn (60, 100);
        f.noteOn (64, 127);
        f.noteOn (67, 40);
        renderFor (0.4, false);
        f.noteOff (64);
        f.noteOn (72, 90);
        renderFor (0.3, true);
        f.noteOff (60);
        f.noteOff (67);
        f.noteOff (72);
        renderFor (0.1, true);

        // Release everything quickly, then let the voices and the ensemble
        // lines run dry.
        setParameter (f.processor, "release", 0.05f);
        renderFor (0.5, false);

        EXPECT_LT (worst, tolerance);
        EXPECT_EQ (f.activeVoices(), 0);

        // Exact digital silence, and the model agrees.
        EXPECT_LT (run.renderBlock (256), tolerance);
        EXPECT_TRUE (exactSilence (f.hostBuffer()));
        EXPECT_EQ (f.processor.meterLevels[1].load(), 0.0f);
    }
}

TEST (OutputChain, MonoSkipsTheEnsembleAndStereoDoesNot)
{
    // The same note in mono and in stereo: the left channel differs only by
    // what the ensemble adds, so with the ensemble's wet share in the mix the
    // two must differ once its delay has filled.
    ReferenceRun mono (48000.0, 1), stereo (48000.0, 2);
    mono.fixture.noteOn (69, 127);
    stereo.fixture.noteOn (69, 127);

    float differenceAfterDelay = 0.0f;
    for (int b = 0; b < 8; ++b)
    {
        EXPECT_LT (mono.renderBlock (512), tolerance);
        EXPECT_LT (stereo.renderBlock (512), tolerance);
        if (b > 0)
            for (int i = 0; i < 512; ++i)
                differenceAfterDelay =
                    std::max (differenceAfterDelay, std::abs (mono.fixture.hostBuffer().getSample (0, i) -
                                                              stereo.fixture.hostBuffer().getSample (0, i)));
    }

    EXPECT_GT (differenceAfterDelay, 1.0e-3f);
    // Stereo voices are identical left and right; the ensemble makes them differ.
    EXPECT_NE (stereo.fixture.hostBuffer().getSample (0, 100), stereo.fixture.hostBuffer().getSample (1, 100));
}

TEST (OutputChain, MeterPublishesTheBlockPeakInSlotOne)
{
    ReferenceRun run (48000.0, 2);
    auto& f = run.fixture;
    f.noteOn (57, 127);

    for (int b = 0; b < 20; ++b)
    {
        run.renderBlock (480);
        EXPECT_EQ (f.processor.meterLevels[1].load(), f.hostBuffer().getMagnitude (0, 480));
        EXPECT_EQ (f.processor.meterLevels[0].load(), 0.0f);
        EXPECT_EQ (f.processor.meterLevels[2].load(), 0.0f);
    }

    EXPECT_GT (f.processor.meterLevels[1].load(), 0.01f);

    run.renderBlock (0);
    EXPECT_EQ (f.processor.meterLevels[1].load(), 0.0f);
}

TEST (OutputChain, SilenceAfterPrepareIsExactFromTheFirstSample)
{
    ReferenceRun run (48000.0, 2);
    EXPECT_LT (run.renderBlock (1024), tolerance);

    // The drive's memory starts at its rest point: no start-up value.
    EXPECT_TRUE (exactSilence (run.fixture.hostBuffer()));
}

TEST (OutputChain, VolumeRampTakesTwentyMilliseconds)
{
    // A held note with everything but the volume fixed; the volume drops by
    // 40 dB at a block boundary. The ramp is linear in gain over 960 samples.
    ReferenceRun run (48000.0, 1);
    setParameter (run.fixture.processor, "volume", 0.0f);
    run.fixture.noteOn (60, 127);
    for (int b = 0; b < 10; ++b)
        run.renderBlock (480);

    setParameter (run.fixture.processor, "volume", -40.0f);
    float worst = 0.0f;
    for (int b = 0; b < 4; ++b)
        worst = std::max (worst, run.renderBlock (480));

    EXPECT_LT (worst, tolerance);
}

TEST (OutputChain, NineNotesKeepEightSounding)
{
    ProcessorFixture f;

    for (int note = 60; note < 69; ++note)
    {
        f.noteOn (note, 100);
        f.renderBlock (64);
    }

    EXPECT_EQ (f.activeVoices(), 8);
    EXPECT_NE (f.voicePlaying (68), nullptr);
}

TEST (OutputChain, OnScreenKeyboardNotesPlayLikeHostMidi)
{
    ProcessorFixture host, keyboard;
    host.noteOn (69, 127);
    keyboard.processor.keyboardState.noteOn (1, 69, 1.0f);

    for (int b = 0; b < 4; ++b)
    {
        const auto fromHost = host.renderBlock (512), fromKeyboard = keyboard.renderBlock (512);
        ASSERT_TRUE (samplesMatch (fromKeyboard.audio, fromHost.audio)) << "block " << b;
    }

    EXPECT_GT (keyboard.log().peak, 0.01f);
    // The host's note is shown on the on-screen keyboard too.
    EXPECT_TRUE (host.processor.keyboardState.isNoteOn (1, 69));
}
