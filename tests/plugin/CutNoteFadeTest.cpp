#include "VoiceFixture.h"

#include <gtest/gtest.h>

#include <cmath>

// A note that ends without its release (its voice stolen) fades out over
// N = ceil(0.005 x rate) samples: the k-th sample from the cut on sounds at
// e (N - k) / N of the note, e being its envelope at the cut, with its own
// oscillators and filter, while the voice is free for the next note at once.
namespace
{
// A note that starts at full level at once, so the cut comes mid-sustain.
struct OneVoice : vyr::test::VoiceFixture
{
    explicit OneVoice (double rate = 48000.0) : VoiceFixture (rate, 1.0e-9f) {}

    void cut() { stop (false); }
};
} // namespace

TEST (CutNoteFade, TheCutNoteFallsLinearlyToZeroOverFiveMilliseconds)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const int n = (int) std::ceil (0.005 * rate);
        OneVoice cut (rate), held (rate);

        for (auto* v : { &cut, &held })
        {
            v->synth.noteOn (1, 57, 0.8f);
            v->render (1000);
        }

        cut.cut();
        EXPECT_FALSE (cut.voice->isVoiceActive()); // free for the next note at once
        EXPECT_TRUE (cut.voice->isFading());

        const auto fading = cut.render (n + 100);
        const auto sounding = held.render (n + 100);

        for (int k = 1; k < n; ++k)
        {
            const float expected = sounding[(size_t) k - 1] * (float) (n - k) / (float) n;
            ASSERT_NEAR (fading[(size_t) k - 1], expected, 1.0e-6f) << "sample " << k << " of the fade";
        }

        for (int i = n - 1; i < n + 100; ++i)
            ASSERT_EQ (fading[(size_t) i], 0.0f) << i;
        EXPECT_FALSE (cut.voice->isFading());
    }
}

// Cutting the voice's next note within the fade ends the older fade: from
// then on the voice sounds exactly like one that only ever played that note.
TEST (CutNoteFade, ASecondCutWithinTheFadeEndsTheOlderFade)
{
    OneVoice twice, once;
    twice.synth.noteOn (1, 45, 1.0f);
    twice.render (2000);
    twice.cut();

    once.render (2000);

    for (auto* v : { &twice, &once })
    {
        v->synth.noteOn (1, 64, 0.6f);
        v->render (60); // within the first note's fade
        v->cut();
    }

    const auto a = twice.render (400), b = once.render (400);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << i;

    EXPECT_NE (b[0], 0.0f);
}

// A new sample rate: the framework stops the notes at once and prepare drops
// their fades, so nothing plays at a stale rate.
TEST (CutNoteFade, PrepareDropsTheFade)
{
    OneVoice v;
    v.synth.noteOn (1, 60, 1.0f);
    v.render (500);
    v.cut();
    ASSERT_TRUE (v.voice->isFading());

    v.synth.setCurrentPlaybackSampleRate (96000.0);
    v.voice->prepare (96000.0);
    EXPECT_FALSE (v.voice->isFading());

    for (float x : v.render (512))
        ASSERT_EQ (x, 0.0f);
}
