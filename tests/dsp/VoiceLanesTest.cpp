/*
 * Checks that CallRenderVoiceLanes gives the same output under every instruction set
 * forEachVectorTarget runs, and that it adds each voice to both channels in lane order. Each test
 * fills a VoiceLanes directly. That means a voice count and an octave level, then per lane three
 * oscillator phases and increments, filter coefficients a1 to a3, a velocity gain and an envelope
 * pointer. It then renders blocks of up to maxSamples into left and right buffers. After
 * rendering, the test reads back the lanes' phases, the filter states ic1 and ic2, and the
 * per-sample laneOutput the render leaves behind.
 */
#include "vyr/syn/VoiceLanes.h"
#include "support/VectorTargets.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <vector>

using vyr::syn::VoiceLanes;

TEST (VoiceLanes, EveryTargetComputesTheSameSamples)
{
    // Voices across the keyboard, some mid-attack, over many chunks, with as
    // many voices as fill part of a vector and more than one: every
    // instruction set, the one-lane scalar one included, must give the same
    // samples to the bit, phases and filter states included.
    for (int voices : { 1, 3, 7, VoiceLanes::maxLanes })
    {
        SCOPED_TRACE (testing::Message() << voices << " voices");
        // The envelopes live outside the per-target lambda, and lanes.envelope keeps pointers into
        // them, so they must outlive every render call.
        std::vector<std::vector<float>> envelopes ((size_t) voices, std::vector<float> (VoiceLanes::maxSamples));
        // The first target's rendering becomes the reference that every later target must match
        // exactly.
        std::vector<float> first;
        std::string firstTarget;

        vyr::test::forEachVectorTarget (
            [&] (const std::string& target)
            {
                VoiceLanes lanes;
                // A fresh generator with the same seed for each target gives every target
                // identical starting phases.
                juce::Random random (5);
                lanes.count = voices;
                lanes.octaveLevel = 0.6f;

                for (int lane = 0; lane < voices; ++lane)
                {
                    // This is MIDI-note-to-frequency with notes 14 semitones apart: lane 0 is note
                    // 24, 440·2^(-45/12) ≈ 32.7 Hz, and lane 1 is note 38.
                    const double frequency = 440.0 * std::pow (2.0, (24 + 14 * lane - 69) / 12.0);
                    for (int o = 0; o < 3; ++o)
                    {
                        // The three oscillators run at the fundamental, slightly detuned (×1.004),
                        // and an octave up. Each increment is cycles per sample at 48 kHz.
                        const double ratio = o == 0 ? 1.0 : (o == 1 ? 1.004 : 2.0);
                        lanes.phase[o][lane] = random.nextDouble();
                        lanes.increment[o][lane] = ratio * frequency / 48000.0;
                    }

                    // g = tan(π·3000/48000) = tan(π/16) ≈ 0.199, for a 3 kHz cutoff at 48 kHz.
                    const float g = (float) std::tan (3000.0 * M_PI / 48000.0), k = 1.7857143f;
                    lanes.a1[lane] = 1.0f / (1.0f + g * (g + k));
                    lanes.a2[lane] = lanes.a1[lane] * g;
                    lanes.a3[lane] = lanes.a2[lane] * g;
                    // Each lane gets a different gain (0.3, 0.4, …), so lanes swapped or summed in
                    // the wrong order would change the result.
                    lanes.velocityGain[lane] = 0.3f + 0.1f * (float) lane;

                    // Even lanes play at full level. Odd lanes ramp from 0 toward 1 across every
                    // chunk, standing in for voices mid-attack.
                    for (int i = 0; i < VoiceLanes::maxSamples; ++i)
                        envelopes[(size_t) lane][(size_t) i] =
                            lane % 2 == 0 ? 1.0f : (float) i / VoiceLanes::maxSamples;

                    lanes.envelope[lane] = envelopes[(size_t) lane].data();
                }

                std::vector<float> rendered;
                std::vector<float> left (VoiceLanes::maxSamples), right (VoiceLanes::maxSamples);

                // Forty consecutive chunks make phase and filter state carry over between calls,
                // so any drift between targets accumulates.
                for (int chunk = 0; chunk < 40; ++chunk)
                {
                    // The render adds into the channels, so each chunk starts them from zero.
                    std::fill (left.begin(), left.end(), 0.0f);
                    std::fill (right.begin(), right.end(), 0.0f);
                    vyr::syn::CallRenderVoiceLanes (lanes, left.data(), right.data(), VoiceLanes::maxSamples);
                    // Both channels start equal and receive the same voices, so they must end
                    // equal.
                    ASSERT_EQ (left, right);
                    rendered.insert (rendered.end(), left.begin(), left.end());
                }

                // Where the voices were left counts as much as what they played.
                for (int lane = 0; lane < voices; ++lane)
                {
                    for (int o = 0; o < 3; ++o)
                        rendered.push_back ((float) lanes.phase[o][lane]);
                    rendered.push_back (lanes.ic1[lane]);
                    rendered.push_back (lanes.ic2[lane]);
                }

                // The last chunk must be audible, so that targets are not merely agreeing on
                // silence.
                EXPECT_GT (*std::max_element (left.begin(), left.end()), 0.01f);

                // The first target only records the reference; returning skips comparing it with
                // itself.
                if (first.empty())
                {
                    first = rendered;
                    firstTarget = target;
                    return;
                }

                ASSERT_EQ (rendered.size(), first.size());
                // This is exact float equality, and the message names the value's index and the
                // reference target.
                for (size_t i = 0; i < rendered.size(); ++i)
                    ASSERT_EQ (rendered[i], first[i]) << "value " << i << ", against " << firstTarget;
            });
    }
}

TEST (VoiceLanes, EachVoiceIsAddedToEachChannelInTurn)
{
    // Channels that already hold different signals (and some equal ones, of
    // both zero signs), and lengths that end between whole runs of samples:
    // every sample must be its channel's old value plus the voices in lane
    // order, exactly as if the voices had added themselves one by one.
    vyr::test::forEachVectorTarget (
        [] (auto&&)
        {
            // The voice counts and lengths mix small and larger cases; the lengths 1, 7, 13 and
            // maxSamples − 3 stop partway through runs of samples.
            for (int voices : { 1, 4, 5, 8 })
            {
                for (int numSamples : { 1, 7, 13, VoiceLanes::maxSamples - 3 })
                {
                    SCOPED_TRACE (testing::Message() << voices << " voices, " << numSamples << " samples");
                    VoiceLanes lanes;
                    lanes.count = voices;
                    lanes.octaveLevel = 0.5f;
                    // This is set equal to count, alongside an envelope of all ones for every
                    // lane.
                    lanes.lanesAtFullLevel = voices;

                    std::vector<float> fullLevel (VoiceLanes::maxSamples, 1.0f);
                    for (int lane = 0; lane < voices; ++lane)
                    {
                        for (int o = 0; o < 3; ++o)
                        {
                            lanes.phase[o][lane] = 0.1 * (o + lane);
                            lanes.increment[o][lane] = 0.003 * (1 + lane + o);
                        }

                        lanes.a1[lane] = 0.8f;
                        lanes.a2[lane] = 0.1f;
                        lanes.a3[lane] = 0.05f;
                        // The velocity gains are 1/3, 1/4, and so on, distinct for each lane, so
                        // the lane order of the sum matters.
                        lanes.velocityGain[lane] = 1.0f / (float) (lane + 3);
                        lanes.envelope[lane] = fullLevel.data();
                    }

                    std::vector<float> left ((size_t) numSamples), right ((size_t) numSamples);
                    for (int i = 0; i < numSamples; ++i)
                    {
                        // Left cycles through 0.00 to 0.10 every 11 samples. Right matches left on
                        // every third sample and is −0.02·i elsewhere.
                        left[(size_t) i] = 0.01f * (float) (i % 11);
                        right[(size_t) i] = i % 3 == 0 ? left[(size_t) i] : -0.02f * (float) i;
                    }
                    right[0] = -0.0f; // against the left's +0: equal, so the left's sum serves both

                    // Copies of the channels before rendering, from which the expected sums are
                    // rebuilt.
                    const auto leftBefore = left, rightBefore = right;
                    vyr::syn::CallRenderVoiceLanes (lanes, left.data(), right.data(), numSamples);

                    for (int i = 0; i < numSamples; ++i)
                    {
                        float expectedLeft = leftBefore[(size_t) i], expectedRight = rightBefore[(size_t) i];
                        for (int lane = 0; lane < voices; ++lane)
                        {
                            // Adding laneOutput in lane order with float rounding at each step
                            // gives the exact value a one-voice-at-a-time sum would give. Any
                            // other order could round differently and fail the exact comparison.
                            expectedLeft += lanes.laneOutput[i][lane];
                            expectedRight += lanes.laneOutput[i][lane];
                        }

                        ASSERT_EQ (left[(size_t) i], expectedLeft) << "sample " << i;
                        ASSERT_EQ (right[(size_t) i], expectedRight) << "sample " << i;
                        // A zero first lane would make the check nearly vacuous. Lane 0 also turns
                        // sample 0's +0 and −0 into the same nonzero sum.
                        ASSERT_NE (lanes.laneOutput[i][0], 0.0f) << "sample " << i;
                    }
                }
            }
        });
}
