#include "vyr/ModChorus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using vyr::ModChorus;

namespace
{
struct Stereo
{
    std::vector<float> left, right;
};

ModChorus chorusAt (double sampleRate, float rateHz, float depthMs, float mix, float feedback = 0.0f)
{
    ModChorus chorus;
    chorus.prepare (sampleRate);
    chorus.setRate (rateHz);
    chorus.setDepthMs (depthMs);
    chorus.setMix (mix);
    chorus.setFeedback (feedback);
    return chorus;
}

// The same signal in both channels, through the chorus in blocks of 512.
Stereo through (ModChorus& chorus, std::vector<float> signal)
{
    Stereo out { signal, signal };
    const auto n = (int) signal.size();

    for (int start = 0; start < n; start += 512)
        chorus.process (out.left.data() + start, out.right.data() + start, std::min (512, n - start));

    return out;
}

std::vector<float> impulsesAt (const std::vector<int>& times, int length)
{
    std::vector<float> signal ((size_t) length, 0.0f);
    for (int t : times)
        signal[(size_t) t] = 1.0f;
    return signal;
}

// What a listener measures of an echo: where it comes out (the centre of its
// few interpolated samples) and how long after its impulse.
struct Echo
{
    double time, delay;
};

// The echoes of unit impulses at `times`, in order, in a wet-only output:
// each is a short cluster of non-zero samples, far apart from the next.
std::vector<Echo> echoesOf (const std::vector<float>& wet, const std::vector<int>& times)
{
    std::vector<Echo> echoes;

    for (size_t i = 0; i < wet.size() && echoes.size() < times.size();)
    {
        if (wet[i] == 0.0f)
        {
            ++i;
            continue;
        }

        double sum = 0.0, moment = 0.0;
        for (; i < wet.size() && wet[i] != 0.0f; ++i)
        {
            sum += wet[i];
            moment += wet[i] * (double) i;
        }

        const double time = moment / sum;
        echoes.push_back ({ time, time - times[echoes.size()] });
    }

    return echoes;
}
} // namespace

// With the LFO held at its start, the left sweep stands half-way and the
// right one a quarter cycle ahead, at its top: an impulse comes out of the
// wet path 7 ms + half the depth late on the left and 7 ms + the depth on
// the right, between two samples where the delay falls between them. The
// longest delay the instrument asks for (18 ms) comes out whole; a longer
// one is cut to the 22 ms the lines hold.
TEST (ModChorus, AnImpulseComesOutOfTheWetPathAtTheSweptDelay)
{
    struct Case
    {
        double sampleRate;
        float depthMs;
        double leftMs, rightMs;
    };

    const Case cases[] = {
        { 48000.0, 0.0f, 7.0, 7.0 },    { 48000.0, 0.01f, 7.005, 7.01 }, { 48000.0, 8.3f, 11.15, 15.3 },
        { 44100.0, 11.0f, 12.5, 18.0 }, { 96000.0, 2.0f, 8.0, 9.0 },     { 8000.0, 14.9f, 14.45, 21.9 },
        { 48000.0, 30.0f, 22.0, 22.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, depth " << c.depthMs << " ms");
        auto chorus = chorusAt (c.sampleRate, 0.0f, c.depthMs, 1.0f);
        const auto out = through (chorus, impulsesAt ({ 0 }, (int) (0.03 * c.sampleRate)));

        const auto left = echoesOf (out.left, { 0 });
        const auto right = echoesOf (out.right, { 0 });
        ASSERT_EQ (left.size(), 1u);
        ASSERT_EQ (right.size(), 1u);

        // A hundredth of a sample, or for the cut delay a few samples of the
        // line's own margin.
        const double tolerance = c.depthMs > 20.0f ? 4.0 : 0.01;
        EXPECT_NEAR (left[0].delay, c.leftMs * 0.001 * c.sampleRate, tolerance);
        EXPECT_NEAR (right[0].delay, c.rightMs * 0.001 * c.sampleRate, tolerance);
    }

    // Depth 0 at 48 kHz: exactly 336 samples, all of the impulse in one.
    auto chorus = chorusAt (48000.0, 0.0f, 0.0f, 1.0f);
    const auto out = through (chorus, impulsesAt ({ 0 }, 900));
    for (int i = 0; i < 900; ++i)
        ASSERT_EQ (out.left[(size_t) i], i == 336 ? 1.0f : 0.0f) << i;
}

// A train of impulses shows the sweep as it runs: each echo's delay follows
// the LFO between 7 ms and 7 ms + the depth, a cycle takes 1 / rate, and the
// right channel's sweep runs a quarter of a cycle ahead of the left one's.
TEST (ModChorus, TheDelaySweepsBetweenSevenAndSevenPlusDepthMillisecondsAtTheRate)
{
    constexpr double sampleRate = 48000.0;
    constexpr float rate = 2.0f, depth = 8.3f;
    const double period = sampleRate / rate;

    std::vector<int> times;
    for (int t = 0; t < (int) (3.2 * period); t += 64)
        times.push_back (t);

    auto chorus = chorusAt (sampleRate, rate, depth, 1.0f);
    const auto out = through (chorus, impulsesAt (times, times.back() + 1000));

    // Where the delay rises through the middle of its range, by linear
    // interpolation between echoes.
    const double middle = (7.0 + 0.5 * depth) * 0.001 * sampleRate;
    const auto upwardCrossings = [&] (const std::vector<Echo>& echoes)
    {
        std::vector<double> crossings;
        for (size_t k = 1; k < echoes.size(); ++k)
            if (echoes[k - 1].delay < middle && echoes[k].delay >= middle)
                crossings.push_back (echoes[k - 1].time + (middle - echoes[k - 1].delay) /
                                                              (echoes[k].delay - echoes[k - 1].delay) *
                                                              (echoes[k].time - echoes[k - 1].time));
        return crossings;
    };

    std::vector<double> crossings[2];
    int channel = 0;

    for (const auto* wet : { &out.left, &out.right })
    {
        SCOPED_TRACE (channel == 0 ? "left" : "right");
        const auto echoes = echoesOf (*wet, times);
        ASSERT_EQ (echoes.size(), times.size());

        double shortest = 1.0e9, longest = 0.0;
        for (const auto& e : echoes)
        {
            shortest = std::min (shortest, e.delay);
            longest = std::max (longest, e.delay);
        }

        EXPECT_NEAR (shortest * 1000.0 / sampleRate, 7.0, 0.01);
        EXPECT_NEAR (longest * 1000.0 / sampleRate, 7.0 + depth, 0.01);

        crossings[channel] = upwardCrossings (echoes);
        ASSERT_GE (crossings[channel].size(), 3u);
        for (size_t k = 1; k < crossings[channel].size(); ++k)
            EXPECT_NEAR (crossings[channel][k] - crossings[channel][k - 1], period, 0.002 * period);

        ++channel;
    }

    // The left sweep rises through its middle as the LFO starts; the right one
    // did so a quarter of a cycle earlier, so its next rise is 3/4 cycle on.
    EXPECT_NEAR (crossings[0][0], period, 0.002 * period);
    EXPECT_NEAR (crossings[1][0], 0.75 * period, 0.002 * period);
}

TEST (ModChorus, MixBlendsDryAndWetAndAtZeroTheLinesStillFill)
{
    struct Case
    {
        float mix, dryAtZero, wetAt336;
    };

    for (const auto& c : { Case { 0.0f, 1.0f, 0.0f }, Case { 0.6f, 0.4f, 0.6f }, Case { 1.0f, 0.0f, 1.0f } })
    {
        SCOPED_TRACE (c.mix);
        auto chorus = chorusAt (48000.0, 0.0f, 0.0f, c.mix);
        const auto out = through (chorus, impulsesAt ({ 0 }, 900));
        EXPECT_FLOAT_EQ (out.left[0], c.dryAtZero);
        EXPECT_FLOAT_EQ (out.left[336], c.wetAt336);
        EXPECT_FLOAT_EQ (out.right[336], c.wetAt336);
    }

    // An impulse that went through at mix 0 is still in the line: turned up,
    // the wet path plays it.
    auto chorus = chorusAt (48000.0, 0.0f, 0.0f, 0.0f);
    auto first = impulsesAt ({ 100 }, 200), firstRight = first;
    chorus.process (first.data(), firstRight.data(), 200);
    chorus.setMix (1.0f);
    std::vector<float> left (400, 0.0f), right (400, 0.0f);
    chorus.process (left.data(), right.data(), 400);
    EXPECT_FLOAT_EQ (left[236], 1.0f); // sample 436 of the whole
    EXPECT_FLOAT_EQ (right[236], 1.0f);
}

// The wet sample is fed back into the line with the next input sample, so
// each echo returns 337 samples after the one before (336 samples of delay
// plus the sample it waited to be written), scaled by the feedback; without
// feedback there is one echo only.
TEST (ModChorus, FeedbackReturnsEachEchoScaled)
{
    for (float feedback : { 0.0f, 0.5f, -0.7f })
    {
        SCOPED_TRACE (feedback);
        auto chorus = chorusAt (48000.0, 0.0f, 0.0f, 1.0f, feedback);
        const auto out = through (chorus, impulsesAt ({ 0 }, 1400));

        std::vector<float> expected (1400, 0.0f);
        float echo = 1.0f;
        for (int at = 336; at < 1400; at += 337, echo *= feedback)
            expected[(size_t) at] = echo;

        for (size_t i = 0; i < expected.size(); ++i)
        {
            ASSERT_FLOAT_EQ (out.left[i], expected[i]) << i;
            ASSERT_FLOAT_EQ (out.right[i], expected[i]) << i;
        }
    }
}

TEST (ModChorus, StateCarriesAcrossBlocks)
{
    for (float feedback : { 0.0f, 0.4f })
    {
        SCOPED_TRACE (feedback);
        auto whole = chorusAt (44100.0, 3.0f, 11.0f, 0.6f, feedback);
        auto split = chorusAt (44100.0, 3.0f, 11.0f, 0.6f, feedback);

        std::vector<float> l1 (2000), r1 (2000);
        for (size_t i = 0; i < l1.size(); ++i)
            l1[i] = r1[i] = (float) std::sin (0.05 * (double) i);
        auto l2 = l1, r2 = r1;

        whole.process (l1.data(), r1.data(), 2000);
        for (int start = 0; start < 2000; start += 77)
        {
            const int n = std::min (77, 2000 - start);
            split.process (l2.data() + start, r2.data() + start, n);
        }

        for (size_t i = 0; i < l1.size(); ++i)
        {
            ASSERT_EQ (l1[i], l2[i]) << i;
            ASSERT_EQ (r1[i], r2[i]) << i;
        }
    }
}

// A new depth is reached over 20 ms (960 frames at 48 kHz), one step per
// frame shared by both channels, on silence as on sound. Heard through the
// delay: with the LFO held, the right delay is 7 ms + the depth and the left
// one 7 ms + half of it.
TEST (ModChorus, ANewDepthIsReachedOverTwentyMillisecondsOnSilenceAsOnSound)
{
    constexpr double sampleRate = 48000.0;
    const auto samplesOf = [] (double ms) { return ms * 0.001 * sampleRate; };

    // Sounding: a train of impulses, with the new depth set at frame 1000;
    // each echo is read at the depth the glide has reached as it comes out.
    {
        auto chorus = chorusAt (sampleRate, 0.0f, 2.0f, 1.0f);
        std::vector<int> times;
        for (int t = 0; t < 4000; t += 48)
            times.push_back (t);

        const auto train = impulsesAt (times, 4000);
        const auto before = through (chorus, { train.begin(), train.begin() + 1000 });
        chorus.setDepthMs (11.0f);
        const auto after = through (chorus, { train.begin() + 1000, train.end() });

        for (const bool right : { false, true })
        {
            SCOPED_TRACE (right ? "right" : "left");
            auto wet = right ? before.right : before.left;
            const auto& rest = right ? after.right : after.left;
            wet.insert (wet.end(), rest.begin(), rest.end());

            const auto echoes = echoesOf (wet, times);
            ASSERT_GT (echoes.size(), 60u);

            for (const auto& e : echoes)
            {
                const double depth = 2.0 + 9.0 * std::clamp ((e.time - 999.0) / 960.0, 0.0, 1.0);
                const double expected = samplesOf (7.0 + (right ? depth : 0.5 * depth));

                // While the delay moves, an echo is smeared over a few
                // samples and its centre is good to a fraction of one; where
                // it stands, to a hundredth.
                const bool gliding = e.time > 990.0 && e.time < 1970.0;
                EXPECT_NEAR (e.delay, expected, gliding ? 0.25 : 0.01) << "echo at " << e.time;
            }
        }
    }

    // Silent: the glide moves on through silence exactly as through sound,
    // so an impulse after 960 silent frames comes out at the new delay.
    {
        auto chorus = chorusAt (sampleRate, 0.0f, 2.0f, 1.0f);
        through (chorus, std::vector<float> (2000, 0.0f));
        chorus.setDepthMs (11.0f);
        through (chorus, std::vector<float> (960, 0.0f));
        const auto out = through (chorus, impulsesAt ({ 0 }, 1000));
        EXPECT_NEAR (echoesOf (out.right, { 0 }).at (0).delay, samplesOf (18.0), 0.01);
        EXPECT_NEAR (echoesOf (out.left, { 0 }).at (0).delay, samplesOf (12.5), 0.01);
    }
}
