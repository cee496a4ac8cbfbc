#include "vyr/DcBlocker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vyr::DcBlocker;

namespace
{
std::vector<float> through (DcBlocker& blocker, std::vector<float> samples, int blockSize)
{
    for (size_t start = 0; start < samples.size(); start += (size_t) blockSize)
        blocker.process (samples.data() + start, (int) std::min ((size_t) blockSize, samples.size() - start));
    return samples;
}

// Steady-state gain of a sine through a prepared blocker, from the level of
// its last second against the input's.
double gainAt (double hz, double sampleRate)
{
    DcBlocker blocker;
    blocker.prepare (sampleRate);
    const auto n = (size_t) (3.0 * sampleRate);
    std::vector<float> sine (n);
    for (size_t i = 0; i < n; ++i)
        sine[i] = (float) std::sin (2.0 * M_PI * hz * (double) i / sampleRate);

    const auto out = through (blocker, sine, 512);
    double in = 0.0, filtered = 0.0;
    for (size_t i = n - (size_t) sampleRate; i < n; ++i)
    {
        in += (double) sine[i] * sine[i];
        filtered += (double) out[i] * out[i];
    }
    return 10.0 * std::log10 (filtered / in);
}
} // namespace

// A second-order high-pass at 10 Hz: an offset goes, the lowest notes lose
// little, the audio band passes untouched.
TEST (DcBlocker, RemovesAnOffsetAndKeepsTheLowNotes)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        EXPECT_NEAR (gainAt (32.7, rate), -0.8, 0.1);  // C1
        EXPECT_NEAR (gainAt (55.0, rate), -0.3, 0.05); // A1
        EXPECT_NEAR (gainAt (1000.0, rate), 0.0, 0.02);
        EXPECT_LT (gainAt (1.0, rate), -38.0);

        DcBlocker blocker;
        blocker.prepare (rate);
        const auto out = through (blocker, std::vector<float> ((size_t) rate, -0.185f), 256);
        EXPECT_LT (std::abs (out.back()), 1.0e-5f);
    }
}

// Once the input is silent, the output decays and is then put to rest at
// exactly zero, about 0.4 s later, and stays there; with the same samples
// the block size changes nothing, as the rule runs sample by sample.
TEST (DcBlocker, ComesToRestAtExactSilenceWhateverTheBlockSize)
{
    const double rate = 48000.0;
    std::vector<float> input ((size_t) rate);
    for (size_t i = 0; i < 4800; ++i)
        input[i] = 0.8f * (float) std::sin (0.05 * (double) i) - 0.2f;

    DcBlocker whole;
    whole.prepare (rate);
    const auto expected = through (whole, input, (int) input.size());

    size_t lastNonZero = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != 0.0f)
            lastNonZero = i;

    EXPECT_GT (lastNonZero, (size_t) (4800 + 0.25 * rate));
    EXPECT_LT (lastNonZero, (size_t) (4800 + 0.5 * rate));
    EXPECT_TRUE (whole.isAtRest());

    for (const int blockSize : { 1, 7, 64, 333 })
    {
        SCOPED_TRACE (blockSize);
        DcBlocker split;
        split.prepare (rate);
        const auto out = through (split, input, blockSize);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], expected[i]) << i;
    }
}

// Exactly the two sections' recursion, in double: checked against the
// difference equation run by hand for a short burst.
TEST (DcBlocker, TwoFirstOrderSectionsInSeries)
{
    DcBlocker blocker;
    blocker.prepare (44100.0);
    const double r = blocker.getPoleRadius();

    std::vector<float> input { 1.0f, 0.5f, -0.25f, 0.0f, 0.0f, 0.75f };
    const auto out = through (blocker, input, 6);

    double x1 = 0.0, y1 = 0.0, y2 = 0.0;
    for (size_t i = 0; i < input.size(); ++i)
    {
        const double a = (input[i] - x1) + r * y1;
        const double b = (a - y1) + r * y2;
        EXPECT_EQ (out[i], (float) b) << i;
        x1 = input[i];
        y1 = a;
        y2 = b;
    }
}

TEST (DcBlocker, PrepareClearsTheState)
{
    DcBlocker blocker;
    blocker.prepare (48000.0);
    std::vector<float> burst (100, 0.5f);
    blocker.process (burst.data(), 100);
    EXPECT_FALSE (blocker.isAtRest());

    blocker.prepare (48000.0);
    EXPECT_TRUE (blocker.isAtRest());
    std::vector<float> silence (100, 0.0f);
    blocker.process (silence.data(), 100);
    for (float x : silence)
        ASSERT_EQ (x, 0.0f);
}

// A stereo pair steps its two blockers side by side; each channel must come
// out exactly as its own blocker gives it alone: different signals, one
// channel falling silent and coming to rest while the other plays, blocks
// with and without exact zeros, and blockers prepared at different rates.
TEST (DcBlocker, APairGivesEachChannelWhatItsOwnBlockerGives)
{
    struct Case
    {
        const char* what;
        double leftRate, rightRate;
    };

    const Case cases[] = { { "one rate", 48000.0, 48000.0 }, { "two rates", 44100.0, 96000.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto n = (size_t) 48000;
        std::vector<float> left (n), right (n);

        for (size_t i = 0; i < n; ++i)
        {
            left[i] = 0.6f * (float) std::sin (0.013 * (double) i) - 0.15f;
            // The right channel stops after 0.1 s and must rest while the
            // left one still plays.
            right[i] = i < 4800 ? 0.4f * (float) std::sin (0.031 * (double) i) + 0.2f : 0.0f;
        }

        DcBlocker aloneLeft, aloneRight, pairLeft, pairRight;
        aloneLeft.prepare (c.leftRate);
        pairLeft.prepare (c.leftRate);
        aloneRight.prepare (c.rightRate);
        pairRight.prepare (c.rightRate);

        const auto expectedLeft = through (aloneLeft, left, 300);
        const auto expectedRight = through (aloneRight, right, 300);

        for (size_t start = 0; start < n; start += 300)
        {
            const int count = (int) std::min ((size_t) 300, n - start);
            DcBlocker::processPair (pairLeft, pairRight, left.data() + start, right.data() + start, count);
        }

        for (size_t i = 0; i < n; ++i)
        {
            ASSERT_EQ (left[i], expectedLeft[i]) << "left, sample " << i;
            ASSERT_EQ (right[i], expectedRight[i]) << "right, sample " << i;
        }

        EXPECT_EQ (expectedRight.back(), 0.0f);
        EXPECT_TRUE (pairRight.isAtRest());
        EXPECT_FALSE (pairLeft.isAtRest());
    }
}
