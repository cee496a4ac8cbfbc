#include "plugin/StringVoice.h"
#include "support/BufferMatch.h"
#include "support/ProcessorFixture.h"
#include "support/ProcessorSupport.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vyr::test;

// The string voices as the product plays them: the processor's own voices,
// rendered by its synthesiser (the voices alone, before the ensemble and the
// rest of the chain), with their parameters set as a host sets them.
namespace
{
// Renders the voices `block` samples at a time until `voice` is free; returns
// the samples rendered, or -1 if it never was within `limit`.
int samplesUntilFree (ProcessorFixture& f, const StringVoice& voice, int block, int limit)
{
    for (int rendered = 0; rendered < limit; rendered += block)
    {
        f.renderVoices (block);
        if (! voice.isVoiceActive())
            return rendered + block;
    }
    return -1;
}

} // namespace

// The three sawtooths of a note start at phases that look random, so they do
// not line up, but are the same every time the note is played, so a part
// renders identically every time: after other notes on the same voice, and in
// another instance.
TEST (StringVoice, ANoteStartsTheSameEveryTimeItIsPlayed)
{
    for (int note = 0; note < 128; ++note)
    {
        SCOPED_TRACE (note);
        const auto phases = StringVoice::startPhasesFor (note);
        for (const double phase : phases)
        {
            EXPECT_GE (phase, 0.0);
            EXPECT_LT (phase, 1.0);
        }
        EXPECT_NE (phases[0], phases[1]);
        EXPECT_NE (phases[1], phases[2]);
        EXPECT_NE (phases[0], phases[2]);
        EXPECT_NE (phases, StringVoice::startPhasesFor ((note + 1) % 128));
    }

    ProcessorFixture first (48000.0, 512, 1), again (48000.0, 512, 1);
    for (auto* f : { &first, &again })
        setParameter (f->processor, "release", 0.01f);

    again.noteOn (67, 90);
    again.renderVoices (1000);
    again.noteOff (67);
    again.renderVoices (1000);
    ASSERT_EQ (again.activeVoices(), 0);

    first.noteOn (60, 100);
    again.noteOn (60, 100);
    const auto a = first.renderVoices (4800), b = again.renderVoices (4800);
    EXPECT_GT (a.peak, 0.05f);
    EXPECT_TRUE (samplesMatch (b.audio, a.audio));
}

// Note 69 sounds at 440 Hz and every semitone is a twelfth of an octave: the
// note's fundamental stands far above a quarter tone either side of it.
TEST (StringVoice, EachNoteSoundsAtItsEqualTemperedPitch)
{
    struct Case
    {
        int note;
        double hz;
    };
    const Case cases[] = { { 57, 220.0 }, { 69, 440.0 }, { 76, 659.255 }, { 81, 880.0 }, { 93, 1760.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        ProcessorFixture f (48000.0, 512, 1);
        setParameter (f.processor, "octave", 0.0f);
        setParameter (f.processor, "tone", 16000.0f);
        setParameter (f.processor, "attack", 0.01f);
        f.noteOn (c.note, 127);
        f.renderVoices (4800);
        const auto held = f.renderVoices (48000).audio[0];

        const double quarterTone = std::pow (2.0, 1.0 / 24.0);
        const double atPitch = hannAmplitudeAt (held, c.hz, 48000.0);
        EXPECT_GT (atPitch, 0.01);
        EXPECT_GT (atPitch, 30.0 * hannAmplitudeAt (held, c.hz * quarterTone, 48000.0));
        EXPECT_GT (atPitch, 30.0 * hannAmplitudeAt (held, c.hz / quarterTone, 48000.0));
    }
}

// The same note at any velocity is the full-velocity note scaled by
// 0.3 + 0.7 v: soft notes stay audible and nothing but the level changes.
TEST (StringVoice, VelocityScalesTheNoteFromThreeTenthsToFull)
{
    ProcessorFixture loudest (48000.0, 512, 1);
    loudest.noteOn (57, 127);
    const auto full = loudest.renderVoices (2400).audio[0];

    for (const int velocity : { 1, 32, 64, 100, 126 })
    {
        SCOPED_TRACE (velocity);
        ProcessorFixture f (48000.0, 512, 1);
        f.noteOn (57, velocity);
        const auto played = f.renderVoices (2400);

        const float gain = 0.3f + 0.7f * (float) velocity / 127.0f;
        std::vector<float> expected (full.size());
        for (size_t i = 0; i < full.size(); ++i)
            expected[i] = gain * full[i];

        EXPECT_TRUE (samplesMatch (played.audio[0], expected, Match::within (1.0e-6f)));
    }
}

// The prewarped tone filter is only stable below the Nyquist frequency, so a
// Tone setting above 0.49 of the rate plays as 0.49 of the rate: any two such
// settings sound the same, and the voice stays bounded. Below it, Tone is
// heard as set. (Tone's range starts at 500 Hz; the filter's own floor of
// 20 Hz is for callers beyond the parameter.)
TEST (StringVoice, ToneAboveWhatTheRateAllowsPlaysAtTheHighestStableCutoff)
{
    constexpr double rate = 22050.0; // 0.49 of it is 10804.5 Hz

    const auto render = [] (float tone)
    {
        ProcessorFixture f (rate, 512, 1);
        setParameter (f.processor, "tone", tone);
        setParameter (f.processor, "octave", 1.0f);
        f.noteOn (81, 127);
        return f.renderVoices (4096);
    };

    const auto highest = render (16000.0f);
    EXPECT_TRUE (highest.allFinite);
    EXPECT_GT (highest.peak, 0.05f);
    EXPECT_LT (highest.peak, 2.0f);

    EXPECT_TRUE (samplesMatch (render (10820.0f).audio, highest.audio));
    EXPECT_FALSE (samplesMatch (render (10790.0f).audio, highest.audio));

    EXPECT_EQ (StringVoice::limitCutoff (10.0f, 48000.0), 20.0f);
}

TEST (StringVoice, OnlyTheStringSoundIsPlayable)
{
    struct OtherSound : juce::SynthesiserSound
    {
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    };

    ProcessorFixture f;
    StringSound strings;
    OtherSound other;
    EXPECT_TRUE (f.voice (0).canPlaySound (&strings));
    EXPECT_FALSE (f.voice (0).canPlaySound (&other));
    EXPECT_FALSE (f.voice (0).canPlaySound (nullptr));
}

TEST (StringVoice, ReleaseFromFullLevelLastsTheReleaseTime)
{
    ProcessorFixture f;
    setParameter (f.processor, "attack", 0.01f);
    setParameter (f.processor, "release", 0.1f);
    f.noteOn (60, 127);
    f.renderVoices (480); // attack of 10 ms is over
    auto* voice = f.voicePlaying (60);
    ASSERT_NE (voice, nullptr);

    // 0.1 s at 48 kHz: the voice frees itself in the render call that
    // reaches 4800 samples after the note-off.
    f.noteOff (60);
    EXPECT_NEAR (samplesUntilFree (f, *voice, 1, 10000), 4800, 1);
    EXPECT_EQ (voice->getCurrentlyPlayingNote(), -1);
}

TEST (StringVoice, ReleaseDuringTheAttackFallsAtTheFullScaleRateFromTheNextCall)
{
    // Released at half level: the first call falls at the slow noteOff rate
    // (0.5 over 0.1 s), later calls at the full-scale rate (1.0 over 0.1 s).
    ProcessorFixture f;
    setParameter (f.processor, "attack", 1.0f);
    setParameter (f.processor, "release", 0.1f);
    f.noteOn (60, 127);
    f.renderVoices (24000);
    auto* voice = f.voicePlaying (60);
    ASSERT_NE (voice, nullptr);

    f.noteOff (60);

    // 64 samples lose 64 * 0.5 / 4800; the rest (0.4933) goes at 1 / 4800.
    EXPECT_NEAR (samplesUntilFree (f, *voice, 64, 20000), 64 + 2368, 64);
}

// A note cut before it has sounded (its voice stolen at once) frees the voice
// and leaves nothing to fade.
TEST (StringVoice, CuttingANoteBeforeItSoundsFreesTheVoiceSilently)
{
    ProcessorFixture f;
    f.processor.synth.noteOn (1, 60, 1.0f);
    f.processor.synth.allNotesOff (0, false);
    EXPECT_EQ (f.activeVoices(), 0);
    EXPECT_FALSE (f.voice (0).isFading());
    EXPECT_TRUE (exactSilence (f.renderVoices (64).audio));
}

TEST (StringVoice, AttackRisesLinearlyOverTheAttackTime)
{
    // Everything before the envelope is the same for the same note, so the
    // ratio of a note with a 100 ms attack to one with a 10 ms attack is the
    // ratio of their envelopes.
    ProcessorFixture slow (48000.0, 512, 1), fast (48000.0, 512, 1);
    setParameter (slow.processor, "attack", 0.1f);
    setParameter (fast.processor, "attack", 0.01f);
    slow.noteOn (60, 127);
    fast.noteOn (60, 127);

    const auto a = slow.renderVoices (9600).audio[0], b = fast.renderVoices (9600).audio[0];

    int compared = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (std::abs (b[i]) < 1.0e-3f)
            continue;
        const double expected = std::min (1.0, (double) (i + 1) / 4800.0) / std::min (1.0, (double) (i + 1) / 480.0);
        ASSERT_NEAR (a[i] / b[i], expected, 1.0e-3) << i;
        ++compared;
    }
    EXPECT_GT (compared, 8000);
}

// The synthesiser adds its voices to what the buffer holds, in the range it
// is given and nowhere else: an idle voice adds nothing, a mono buffer gets
// channel 0 only, and left and right are the same.
TEST (StringVoice, VoicesAddToTheRangeTheyAreGivenAndNothingElse)
{
    ProcessorFixture f;
    juce::AudioBuffer<float> buffer (2, 128), untouched (2, 128);
    for (auto* b : { &buffer, &untouched })
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (b->getWritePointer (ch), 0.25f, 128);

    f.renderVoices (buffer, 0, 128);
    EXPECT_TRUE (samplesMatch (buffer, untouched));

    f.noteOn (60, 127);
    juce::AudioBuffer<float> mono (1, 128);
    mono.clear();
    f.renderVoices (mono, 0, 128);
    EXPECT_GT (mono.getMagnitude (0, 128), 0.0f);

    // Renders into the requested range only, and adds to what is there: the
    // same samples from an identical instance onto a buffer holding 0.25.
    ProcessorFixture twin;
    twin.noteOn (60, 127);
    juce::AudioBuffer<float> twinMono (1, 128);
    twinMono.clear();
    twin.renderVoices (twinMono, 0, 128);

    juce::AudioBuffer<float> stereo (2, 128), onTop (2, 128);
    stereo.clear();
    onTop.copyFrom (0, 0, untouched, 0, 0, 128);
    onTop.copyFrom (1, 0, untouched, 1, 0, 128);
    f.renderVoices (stereo, 64, 32);
    twin.renderVoices (onTop, 64, 32);

    const juce::AudioBuffer<float> before (stereo.getArrayOfWritePointers(), 2, 0, 64);
    const juce::AudioBuffer<float> inside (stereo.getArrayOfWritePointers(), 2, 64, 32);
    const juce::AudioBuffer<float> after (stereo.getArrayOfWritePointers(), 2, 96, 32);
    EXPECT_TRUE (exactSilence (before));
    EXPECT_TRUE (exactSilence (after));
    EXPECT_GT (inside.getMagnitude (0, 0, 32), 0.0f);
    // The same on left and right.
    EXPECT_TRUE (samplesMatch (Samples (inside).channels (0, 1), Samples (inside).channels (1, 1)));

    std::vector<float> expectedOnTop (128, 0.25f);
    for (int i = 64; i < 96; ++i)
        expectedOnTop[(size_t) i] = 0.25f + inside.getSample (0, i - 64);
    EXPECT_TRUE (samplesMatch (Samples (onTop).channels (0, 1), expectedOnTop));
    EXPECT_TRUE (samplesMatch (Samples (onTop).channels (1, 1), expectedOnTop));
}

// The framework may render a string voice by itself, outside the synthesiser
// (renderNextBlock): that plays exactly the samples the synthesiser's lanes
// play, a cut note fading beside the next one included.
TEST (StringVoice, RenderedOnItsOwnItPlaysWhatTheSynthesiserPlays)
{
    ProcessorFixture f (48000.0, 512, 2);
    setParameter (f.processor, "attack", 0.01f);
    setParameter (f.processor, "release", 0.05f);

    StringVoice alone (f.processor.voiceParams);
    alone.prepare (48000.0);
    StringSound sound;

    Rendered expected;
    std::vector<std::vector<float>> played (2);
    const auto renderBoth = [&] (int numSamples)
    {
        expected.append (f.renderVoices (numSamples));

        juce::AudioBuffer<float> block (2, 512);
        for (int done = 0; done < numSamples; done += 512)
        {
            const int n = std::min (512, numSamples - done);
            block.clear();
            alone.renderNextBlock (block, 0, n);
            for (int ch = 0; ch < 2; ++ch)
                played[(size_t) ch].insert (played[(size_t) ch].end(), block.getReadPointer (ch),
                                            block.getReadPointer (ch) + n);
        }
    };

    f.noteOn (57, 100);
    alone.startNote (57, 100 / 127.0f, &sound, 8192);
    renderBoth (1000);

    // Cut, and the voice's next note at once beside the fade.
    f.processor.synth.allNotesOff (0, false);
    alone.stopNote (0.0f, false);
    ASSERT_TRUE (f.voice (0).isFading());
    ASSERT_TRUE (alone.isFading());
    f.noteOn (64, 90);
    alone.startNote (64, 90 / 127.0f, &sound, 8192);
    renderBoth (1000);
    ASSERT_EQ (f.voicePlaying (64), &f.voice (0));

    f.noteOff (64);
    alone.stopNote (0.0f, true);
    renderBoth (4000);

    EXPECT_GT (expected.peak, 0.05f);
    EXPECT_EQ (f.activeVoices(), 0);
    EXPECT_TRUE (samplesMatch (played, expected.audio));
}
