#include "vyr/ModChorus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vyr::ModChorus;

TEST (ModChorus, LinesHold22MillisecondsPlusFour)
{
    const std::pair<double, int> cases[] = { { 44100.0, 974 }, { 48000.0, 1060 }, { 96000.0, 2116 }, { 8000.0, 180 } };

    for (const auto& [rate, length] : cases)
    {
        SCOPED_TRACE (rate);
        ModChorus chorus;
        chorus.prepare (rate);
        EXPECT_EQ (chorus.getLineLength(), length);
    }
}

TEST (ModChorus, LfoStartsAtMidSweepWithTheRightChannelAQuarterAhead)
{
    ModChorus chorus;
    chorus.prepare (48000.0);
    chorus.setRate (0.8f);

    // The rate arrives in single precision.
    EXPECT_DOUBLE_EQ (chorus.getLfoIncrement(), (double) 0.8f / 48000.0);
    EXPECT_NEAR (chorus.getLfoIncrement(), 1.0 / 60000.0, 1.0e-9);

    EXPECT_FLOAT_EQ (ModChorus::lfoValue (chorus.getLfoPhase()), 0.5f);
    const double rightPhase = chorus.getLfoIncrement() + 0.25;
    EXPECT_LT (std::sin (2.0 * M_PI * rightPhase), 1.0);
    EXPECT_GT (ModChorus::lfoValue (rightPhase), 0.99999f);
}

TEST (ModChorus, DelaySweepsFromSevenMillisecondsToSevenPlusDepth)
{
    ModChorus chorus;
    chorus.prepare (48000.0);
    chorus.setDepthMs (2.0f + 9.0f * 0.7f);

    EXPECT_NEAR (chorus.delayInSamples (0.0f), 336.0f, 1.0e-3f);
    EXPECT_NEAR (chorus.delayInSamples (1.0f), 734.4f, 1.0e-2f);
}

namespace
{
struct ImpulseResponse
{
    std::vector<float> left, right;
};

// A unit impulse through a chorus with a frozen LFO (rate 0): the LFO rests
// at phase 0, where the left sweep is mid-way and the right at its top.
ImpulseResponse impulseThrough (float depthMs, float mix)
{
    ModChorus chorus;
    chorus.prepare (48000.0);
    chorus.setRate (0.0f);
    chorus.setDepthMs (depthMs);
    chorus.setMix (mix);
    chorus.setFeedback (0.0f);

    ImpulseResponse r { std::vector<float> (900, 0.0f), std::vector<float> (900, 0.0f) };
    r.left[0] = r.right[0] = 1.0f;
    chorus.process (r.left.data(), r.right.data(), 900);
    return r;
}
} // namespace

TEST (ModChorus, WholeSampleDelayComesOutExactlyThatLate)
{
    // Depth 0: both channels delay by exactly 7 ms = 336 samples at 48 kHz.
    const auto r = impulseThrough (0.0f, 1.0f);

    for (int i = 0; i < 900; ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_FLOAT_EQ (r.left[(size_t) i], i == 336 ? 1.0f : 0.0f);
        ASSERT_FLOAT_EQ (r.right[(size_t) i], i == 336 ? 1.0f : 0.0f);
    }
}

TEST (ModChorus, FractionalDelayInterpolatesBetweenNeighbours)
{
    // Depth 0.01 ms: left at mid-sweep delays 7.005 ms = 336.24 samples, right
    // at the top of its sweep 7.01 ms = 336.48 samples.
    const auto r = impulseThrough (0.01f, 1.0f);

    EXPECT_NEAR (r.left[336], 0.76f, 1.0e-3f);
    EXPECT_NEAR (r.left[337], 0.24f, 1.0e-3f);
    EXPECT_NEAR (r.right[336], 0.52f, 1.0e-3f);
    EXPECT_NEAR (r.right[337], 0.48f, 1.0e-3f);
}

TEST (ModChorus, MixBlendsDryAndWet)
{
    const auto dryOnly = impulseThrough (0.0f, 0.0f);
    EXPECT_FLOAT_EQ (dryOnly.left[0], 1.0f);
    EXPECT_FLOAT_EQ (dryOnly.left[336], 0.0f);

    const auto ensemble = impulseThrough (0.0f, 0.6f);
    EXPECT_FLOAT_EQ (ensemble.left[0], 0.4f);
    EXPECT_FLOAT_EQ (ensemble.left[336], 0.6f);
}

TEST (ModChorus, FeedbackRecirculatesTheWetSignal)
{
    ModChorus chorus;
    chorus.prepare (48000.0);
    chorus.setRate (0.0f);
    chorus.setDepthMs (0.0f);
    chorus.setMix (1.0f);
    chorus.setFeedback (0.5f);

    std::vector<float> left (700, 0.0f), right (700, 0.0f);
    left[0] = 1.0f;
    chorus.process (left.data(), right.data(), 700);

    EXPECT_FLOAT_EQ (left[336], 1.0f);
    EXPECT_FLOAT_EQ (left[673], 0.5f); // written one sample after the echo, read 336 later
}

TEST (ModChorus, StateCarriesAcrossBlocks)
{
    ModChorus whole, split;
    for (auto* c : { &whole, &split })
    {
        c->prepare (44100.0);
        c->setRate (3.0f);
        c->setDepthMs (11.0f);
        c->setMix (0.6f);
        c->setFeedback (0.0f);
    }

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

// A new depth is reached over 20 ms, one step per sample frame, on silence as
// on sound; the first depth after prepare is taken at once.
TEST (ModChorus, DepthGlidesToANewSettingOverTwentyMilliseconds)
{
    ModChorus silent, sounding;
    for (auto* c : { &silent, &sounding })
    {
        c->prepare (48000.0);
        c->setRate (0.8f);
        c->setDepthMs (2.0f);
        c->setMix (0.6f);
        c->setFeedback (0.0f);
        EXPECT_EQ (c->getCurrentDepthMs(), 2.0f);
        c->setDepthMs (11.0f);
    }

    std::vector<float> quietL (480, 0.0f), quietR (480, 0.0f), loudL (480), loudR (480);
    for (size_t i = 0; i < loudL.size(); ++i)
        loudL[i] = loudR[i] = (float) std::sin (0.03 * (double) i);

    // Half-way after 480 of the 960 frames, there after all of them.
    for (int half = 1; half <= 2; ++half)
    {
        silent.process (quietL.data(), quietR.data(), 480);
        sounding.process (loudL.data(), loudR.data(), 480);
        EXPECT_NEAR (silent.getCurrentDepthMs(), 2.0f + 4.5f * (float) half, 1.0e-4f);
        EXPECT_EQ (silent.getCurrentDepthMs(), sounding.getCurrentDepthMs());
    }

    EXPECT_EQ (sounding.getCurrentDepthMs(), 11.0f);
}
