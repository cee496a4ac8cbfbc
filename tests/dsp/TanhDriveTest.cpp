/*
 * Tests a drive stage that shapes audio through a tanh curve with a bias, takes the antiderivative
 * quotient between consecutive samples, and divides by tanh of the gain. Each test prepares a
 * stage, sets gain and mix, runs juce buffers through process, and compares the samples with
 * closed-form values worked out here in double precision. Two helpers give a stage with its gain
 * already at the target and full mix, and buffers filled with one value. The tests cover silence,
 * small-signal and steady values, how channels share memory, dry mix, the ramp length, empty
 * blocks, and non-finite or huge input.
 */
#include "vyr/TanhDrive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vyr::TanhDrive;

namespace
{
// The second prepare has to come after setGain for the gain to be at its target, so measured
// values carry no ramp.
TanhDrive preparedDrive (float gain, double sampleRate = 48000.0)
{
    TanhDrive drive;
    drive.prepare (sampleRate);
    drive.setGain (gain);
    drive.prepare (sampleRate); // snap the gain: no ramp in these tests
    drive.setMix (1.0f);
    return drive;
}

juce::AudioBuffer<float> constant (int channels, int samples, float value)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, samples);
    return b;
}
} // namespace

TEST (TanhDrive, SilenceIsExactlyZeroFromTheFirstSample)
{
    // The curve's memory starts at its rest point (the bias), so a fresh
    // stage has no start-up value: at 0 it would see a jump 0 -> 0.3 and put
    // out about -0.19 / tanh(g) on its first sample.
    for (float g : { 1.0f, 4.45f, 24.0f })
    {
        SCOPED_TRACE (g);
        auto drive = preparedDrive (g);
        auto buffer = constant (2, 256, 0.0f);
        drive.process (buffer);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << i;

        // A signal after the silence is shaped as usual.
        auto tone = constant (2, 64, 0.1f);
        drive.process (tone);
        // Every gain tried here has a small-signal gain above 1 (1.20 at g = 1), so a steady 0.1
        // comes out larger than 0.1.
        EXPECT_GT (tone.getSample (0, 63), 0.1f);
    }
}

TEST (TanhDrive, SmallSignalGain)
{
    // The slope of the curve at zero is g * sech^2(b) / tanh(g); with b = 0.3, sech^2 is about
    // 0.9151, so g = 1 gives 0.9151 / 0.7616 = 1.20 and g = 24 gives 21.96.
    const std::pair<float, double> cases[] = { { 1.0f, 1.20 }, { 4.45f, 4.07 }, { 24.0f, 21.96 } };

    for (const auto& [g, expectedGain] : cases)
    {
        SCOPED_TRACE (g);
        auto drive = preparedDrive (g);
        // The input is small enough that the curve is linear, and the last sample is read, far
        // from the first step away from the rest point.
        const float x = 1.0e-5f;
        auto buffer = constant (1, 64, x);
        drive.process (buffer);
        EXPECT_NEAR (buffer.getSample (0, 63) / x, expectedGain, 0.01);
    }
}

TEST (TanhDrive, SteadySignalsFollowTheBiasedCurve)
{
    for (float x : { -0.8f, -0.1f, 0.05f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (x);
        auto drive = preparedDrive (4.45f);
        auto buffer = constant (1, 16, x);
        drive.process (buffer);

        // The bias is taken as the float 0.3 widened to double, and the closed form drops tanh(b)
        // so that zero input maps to zero.
        const double b = (double) 0.3f, g = 4.45f;
        const double expected = (std::tanh (g * x + b) - std::tanh (b)) / std::tanh (g);
        EXPECT_NEAR (buffer.getSample (0, 15), expected, 1.0e-5);
    }
}

TEST (TanhDrive, AntiderivativeQuotientBetweenDifferentSamples)
{
    auto drive = preparedDrive (2.0f);
    juce::AudioBuffer<float> buffer (1, 3);
    buffer.setSample (0, 0, 0.0f);
    buffer.setSample (0, 1, 0.25f);
    buffer.setSample (0, 2, -0.5f);
    drive.process (buffer);

    const double b = (double) 0.3f;
    const auto F = [] (double v) { return std::log (std::cosh (v)); };
    // Sample 0 is zero, so the first point is the bias itself; with g = 2 the next two are 0.8 and
    // -0.7.
    const double v1 = b, v2 = 0.25 * 2.0 + b, v3 = -0.5 * 2.0 + b;
    // The norm is rounded through float so the expected values carry the same rounding.
    const double norm = (float) (1.0 / std::tanh (2.0));

    EXPECT_NEAR (buffer.getSample (0, 1), (float) ((F (v2) - F (v1)) / (v2 - v1) - std::tanh (b)) * norm, 1.0e-6);
    EXPECT_NEAR (buffer.getSample (0, 2), (float) ((F (v3) - F (v2)) / (v3 - v2) - std::tanh (b)) * norm, 1.0e-6);
}

// The curve remembers two channels' last samples. The first channel has a
// memory of its own; a second one has the other, and any channel past it
// shares that memory with it, frame by frame in channel order, as if they
// were one signal interleaved.
TEST (TanhDrive, ChannelsPastTheSecondShareItsMemory)
{
    const auto driveAt = [] (float gain, float mix)
    {
        TanhDrive drive;
        drive.prepare (48000.0);
        drive.setGain (gain);
        drive.setMix (mix);
        // jumpToTargets brings gain and mix to their targets without a second prepare, so mix 0.4
        // is tested with no ramp as well.
        drive.jumpToTargets();
        return drive;
    };

    const auto driveMono = [&] (const std::vector<float>& signal, float gain, float mix)
    {
        auto drive = driveAt (gain, mix);
        juce::AudioBuffer<float> buffer (1, (int) signal.size());
        std::copy (signal.begin(), signal.end(), buffer.getWritePointer (0));
        drive.process (buffer);
        return std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + signal.size());
    };

    constexpr int n = 600;

    for (int channels : { 2, 3, 4 })
    {
        for (float mix : { 1.0f, 0.4f })
        {
            SCOPED_TRACE (testing::Message() << channels << " channels, mix " << mix);
            juce::AudioBuffer<float> buffer (channels, n);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    // Held stretches too, where the steps are too small to divide by.
                    buffer.setSample (ch, i, (i / 40) % 4 == 3 ? 0.2f : 0.6f * (float) std::sin (0.013 * (ch + 1) * i));

            // The first channel alone, and the rest as one stream in frame order.
            std::vector<float> first (buffer.getReadPointer (0), buffer.getReadPointer (0) + n), rest;
            // Channels 1 onward are interleaved frame by frame into a single stream, which a fresh
            // mono stage then processes.
            for (int i = 0; i < n; ++i)
                for (int ch = 1; ch < channels; ++ch)
                    rest.push_back (buffer.getSample (ch, i));

            auto drive = driveAt (6.0f, mix);
            drive.process (buffer);
            const auto expectedFirst = driveMono (first, 6.0f, mix);
            const auto expectedRest = driveMono (rest, 6.0f, mix);

            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ (buffer.getSample (0, i), expectedFirst[(size_t) i]) << "sample " << i;

                // Channel ch at frame i sits at i * (channels - 1) + ch - 1 in that stream; with 3
                // channels, frame 2 of channel 2 is entry 5.
                for (int ch = 1; ch < channels; ++ch)
                    ASSERT_EQ (buffer.getSample (ch, i), expectedRest[(size_t) (i * (channels - 1) + ch - 1)])
                        << "channel " << ch << ", sample " << i;
            }
        }
    }
}

TEST (TanhDrive, MixZeroPassesTheDrySignal)
{
    TanhDrive drive;
    drive.prepare (48000.0);
    drive.setMix (0.0f);
    drive.prepare (48000.0);

    auto buffer = constant (2, 32, 0.3f);
    drive.process (buffer);
    // With mix 0 the output equals the input, here 0.3, on every channel.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 31), 0.3f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 31), 0.3f);
}

TEST (TanhDrive, GainRampTakesTwentyMillisecondsOfFramesInMonoAndStereo)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        TanhDrive drive;
        drive.prepare (48000.0);
        drive.setGain (24.0f);

        // 20 ms at 48 kHz is 960 frames; the ramp counts frames, not samples, so 959 stereo frames
        // still leave it short of the target and one more frame reaches it.
        auto first = constant (channels, 959, 0.0f);
        drive.process (first);
        EXPECT_LT (drive.getCurrentGain(), 24.0f);

        auto last = constant (channels, 1, 0.0f);
        drive.process (last);
        EXPECT_FLOAT_EQ (drive.getCurrentGain(), 24.0f);
    }
}

TEST (TanhDrive, EmptyBlocksAdvanceNothing)
{
    TanhDrive drive;
    drive.prepare (48000.0);
    drive.setGain (24.0f);

    // A buffer with no samples and a buffer with no channels both leave the gain at its starting
    // value of 1.
    juce::AudioBuffer<float> noSamples (2, 0), noChannels (0, 64);
    drive.process (noSamples);
    drive.process (noChannels);
    EXPECT_FLOAT_EQ (drive.getCurrentGain(), 1.0f);
}

TEST (TanhDrive, NonFiniteSamplesAreSilencedWithoutPoisoningLaterOutput)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

    for (float b : bad)
    {
        SCOPED_TRACE (b);
        auto clean = preparedDrive (24.0f);
        auto hit = preparedDrive (24.0f);

        juce::AudioBuffer<float> a (1, 512), c (1, 512);
        for (int i = 0; i < 512; ++i)
            a.setSample (0, i, 0.5f * (float) std::sin (0.03 * i));
        // The two buffers differ only at sample 100, so any later difference comes from the bad
        // value.
        c.makeCopyOf (a);
        c.setSample (0, 100, b);

        clean.process (a);
        hit.process (c);

        // The bad sample is replaced by exactly zero, and no sample before or after it becomes NaN
        // or infinite.
        EXPECT_EQ (c.getSample (0, 100), 0.0f);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (c.getSample (0, i))) << i;

        // One sample later the curve has caught up with the clean run.
        for (int i = 102; i < 512; ++i)
            ASSERT_FLOAT_EQ (c.getSample (0, i), a.getSample (0, i)) << i;
    }
}

TEST (TanhDrive, HugeButFiniteInputStaysFinite)
{
    auto drive = preparedDrive (24.0f);
    juce::AudioBuffer<float> buffer (1, 4);
    // The jump from 1e30 to -1e30 is a case where the curve saturates and the difference between
    // samples is huge, yet all four outputs must stay finite.
    buffer.setSample (0, 0, 1.0e30f);
    buffer.setSample (0, 1, -1.0e30f);
    buffer.setSample (0, 2, 100.0f);
    buffer.setSample (0, 3, 0.0f);
    drive.process (buffer);

    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (std::isfinite (buffer.getSample (0, i))) << i;
}
