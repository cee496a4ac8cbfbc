#include "VoiceFixture.h"
#include "support/BufferMatch.h"

#include <gtest/gtest.h>

using vyr::test::exactSilence;
using vyr::test::Samples;
using vyr::test::samplesMatch;
using vyr::test::VoiceFixture;

TEST (StringVoice, StartPhasesAreRandomButRepeatablePerNote)
{
    struct Case
    {
        int note;
        double phases[3];
    };

    const Case cases[] = {
        { 60, { 0.433, 0.245, 0.277 } },
        { 69, { 0.698, 0.281, 0.162 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        const auto phases = StringVoice::startPhasesFor (c.note);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR (phases[(size_t) i], c.phases[i], 1.0e-3);

        EXPECT_EQ (StringVoice::startPhasesFor (c.note), phases);
    }

    EXPECT_EQ (StringVoice::startPhasesFor (0)[0], 0.0);
    EXPECT_NE (StringVoice::startPhasesFor (61), StringVoice::startPhasesFor (60));
}

TEST (StringVoice, FrequencyAndVelocityGainFromTheNote)
{
    VoiceFixture f;

    f.start (69, 1.0f);
    EXPECT_DOUBLE_EQ (f.voice->getFrequency(), 440.0);
    EXPECT_FLOAT_EQ (f.voice->getVelocityGain(), 1.0f);

    f.start (81, 0.5f);
    EXPECT_DOUBLE_EQ (f.voice->getFrequency(), 880.0);
    EXPECT_FLOAT_EQ (f.voice->getVelocityGain(), 0.65f);

    f.start (57, 0.0f);
    EXPECT_DOUBLE_EQ (f.voice->getFrequency(), 220.0);
    EXPECT_FLOAT_EQ (f.voice->getVelocityGain(), 0.3f);
}

TEST (StringVoice, CutoffIsLimitedToTwentyHertzAndJustUnderNyquist)
{
    EXPECT_FLOAT_EQ (StringVoice::limitCutoff (16000.0f, 22050.0), (float) (0.49 * 22050.0));
    EXPECT_NEAR (StringVoice::limitCutoff (16000.0f, 22050.0), 10804.5f, 0.01f);
    EXPECT_FLOAT_EQ (StringVoice::limitCutoff (16000.0f, 48000.0), 16000.0f);
    EXPECT_FLOAT_EQ (StringVoice::limitCutoff (10.0f, 48000.0), 20.0f);
    EXPECT_FLOAT_EQ (StringVoice::limitCutoff (20.0f, 48000.0), 20.0f);
}

TEST (StringVoice, OnlyTheStringSoundIsPlayable)
{
    struct OtherSound : juce::SynthesiserSound
    {
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    };

    VoiceFixture f;
    StringSound strings;
    OtherSound other;
    EXPECT_TRUE (f.voice->canPlaySound (&strings));
    EXPECT_FALSE (f.voice->canPlaySound (&other));
    EXPECT_FALSE (f.voice->canPlaySound (nullptr));
}

TEST (StringVoice, ReleaseFromFullLevelLastsTheReleaseTime)
{
    VoiceFixture f;
    f.start (60, 1.0f);
    juce::AudioBuffer<float> buffer (2, 480);
    f.render (buffer, 0, 480); // attack of 10 ms is over

    f.stop (true);
    EXPECT_TRUE (f.voice->isVoiceActive());

    // 0.1 s at 48 kHz: the voice frees itself in the render call that
    // reaches 4800 samples after the note-off.
    const int samples = f.samplesUntilFree (1, 10000);
    EXPECT_NEAR (samples, 4800, 1);
    EXPECT_EQ (f.voice->getCurrentlyPlayingNote(), -1);
}

TEST (StringVoice, ReleaseDuringTheAttackFallsAtTheFullScaleRateFromTheNextCall)
{
    // Released at half level: the first call falls at the slow noteOff rate
    // (0.5 over 0.1 s), later calls at the full-scale rate (1.0 over 0.1 s).
    VoiceFixture f;
    f.attack = 1.0f;
    f.start (60, 1.0f);
    juce::AudioBuffer<float> buffer (2, 24000);
    f.render (buffer, 0, 24000);

    f.stop (true);
    const int samples = f.samplesUntilFree (64, 20000);

    // 64 samples lose 64 * 0.5 / 4800; the rest (0.4933) goes at 1 / 4800.
    EXPECT_NEAR (samples, 64 + 2368, 64);
}

TEST (StringVoice, StoppingWithoutTailOffFreesAtOnce)
{
    VoiceFixture f;
    f.start (60, 1.0f);
    f.stop (false);
    EXPECT_FALSE (f.voice->isVoiceActive());

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    f.render (buffer, 0, 64);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}

TEST (StringVoice, AttackRisesLinearlyOverTheAttackTime)
{
    // Everything before the envelope is the same for the same note, so the
    // ratio to a voice with an instant attack is the envelope itself.
    VoiceFixture slow, instant;
    slow.attack = 0.1f;
    instant.attack = 1.0e-9f;
    slow.start (60, 1.0f);
    instant.start (60, 1.0f);

    juce::AudioBuffer<float> a (1, 9600), b (1, 9600);
    a.clear();
    b.clear();
    slow.render (a, 0, 9600);
    instant.render (b, 0, 9600);

    for (int i = 0; i < 9600; ++i)
    {
        if (std::abs (b.getSample (0, i)) < 1.0e-3f)
            continue;
        const double expected = std::min (1.0, (i + 1) / 4800.0);
        ASSERT_NEAR (a.getSample (0, i) / b.getSample (0, i), expected, 1.0e-3) << i;
    }
}

TEST (StringVoice, IdleVoiceLeavesTheBufferAloneAndMonoGetsChannelZeroOnly)
{
    VoiceFixture f;
    juce::AudioBuffer<float> buffer (2, 128), untouched (2, 128);
    for (auto* b : { &buffer, &untouched })
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (b->getWritePointer (ch), 0.25f, 128);

    f.render (buffer, 0, 128);
    EXPECT_TRUE (samplesMatch (buffer, untouched));

    f.start (60, 1.0f);
    juce::AudioBuffer<float> mono (1, 128);
    mono.clear();
    f.render (mono, 0, 128);
    EXPECT_GT (mono.getMagnitude (0, 128), 0.0f);

    // Renders into the requested range only.
    juce::AudioBuffer<float> stereo (2, 128);
    stereo.clear();
    f.render (stereo, 64, 32);
    const juce::AudioBuffer<float> before (stereo.getArrayOfWritePointers(), 2, 0, 64);
    const juce::AudioBuffer<float> inside (stereo.getArrayOfWritePointers(), 2, 64, 32);
    const juce::AudioBuffer<float> after (stereo.getArrayOfWritePointers(), 2, 96, 32);
    EXPECT_TRUE (exactSilence (before));
    EXPECT_TRUE (exactSilence (after));
    EXPECT_GT (inside.getMagnitude (0, 0, 32), 0.0f);
    // The same on left and right.
    EXPECT_TRUE (samplesMatch (Samples (inside).channels (0, 1), Samples (inside).channels (1, 1)));
}
