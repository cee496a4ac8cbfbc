#include "support/BufferMatch.h"
#include "support/ProcessorFixture.h"
#include "support/ProcessorSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vyr::test;

// A note that ends without its release (its voice stolen) fades out over
// N = ceil(0.005 x rate) samples: the k-th sample from the cut on sounds at
// e (N - k) / N of the note, e being its envelope at the cut, with its own
// oscillators and filter, while the voice is free for the next note at once.
// Heard on the processor's own voices, as its synthesiser renders them.
namespace
{
// Mono, with a note that reaches full level within 10 ms, so that a cut after
// that comes mid-sustain.
struct Voices : ProcessorFixture
{
    explicit Voices (double sampleRateHz = 48000.0) : ProcessorFixture (sampleRateHz, 512, 1)
    {
        setParameter (processor, "attack", 0.01f);
    }

    // What the framework does to a stolen voice's note: it ends at once,
    // without its release.
    void cut() { processor.synth.allNotesOff (0, false); }
};
} // namespace

TEST (CutNoteFade, TheCutNoteFallsLinearlyToZeroOverFiveMilliseconds)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const int n = (int) std::ceil (0.005 * rate);
        Voices cut (rate), held (rate);

        for (auto* v : { &cut, &held })
        {
            v->noteOn (57, 100);
            v->renderVoices (2000);
        }

        cut.cut();
        EXPECT_FALSE (cut.voice (0).isVoiceActive()); // free for the next note at once
        EXPECT_TRUE (cut.voice (0).isFading());

        const auto fading = cut.renderVoices (n + 100).audio[0];
        const auto heldOn = held.renderVoices (n + 100);
        const auto& sounding = heldOn.audio[0];
        ASSERT_GT (heldOn.peak, 0.05f);

        for (int k = 1; k < n; ++k)
        {
            const float expected = sounding[(size_t) k - 1] * (float) (n - k) / (float) n;
            ASSERT_NEAR (fading[(size_t) k - 1], expected, 1.0e-6f) << "sample " << k << " of the fade";
        }

        EXPECT_TRUE (exactSilence (Samples (fading).from (n - 1)));
        EXPECT_FALSE (cut.voice (0).isFading());
    }
}

// Cutting the voice's next note within the fade ends the older fade: from
// then on the voice sounds exactly like one that only ever played that note.
TEST (CutNoteFade, ASecondCutWithinTheFadeEndsTheOlderFade)
{
    Voices twice, once;
    twice.noteOn (45, 127);
    twice.renderVoices (2000);
    twice.cut();

    once.renderVoices (2000);

    for (auto* v : { &twice, &once })
    {
        v->noteOn (64, 76);
        v->renderVoices (60); // within the first note's fade
        v->cut();
    }

    const auto a = twice.renderVoices (400), b = once.renderVoices (400);
    EXPECT_TRUE (samplesMatch (a.audio, b.audio));
    EXPECT_NE (b.audio[0][0], 0.0f);
}

// A new sample rate: the framework stops the notes at once and prepare drops
// their fades, so nothing plays at a stale rate.
TEST (CutNoteFade, PrepareDropsTheFade)
{
    Voices v;
    v.noteOn (60, 127);
    v.renderVoices (1000);
    v.cut();
    ASSERT_TRUE (v.voice (0).isFading());

    v.prepare (96000.0, 512);
    EXPECT_FALSE (v.voice (0).isFading());
    EXPECT_TRUE (exactSilence (v.renderVoices (512).audio));
}
