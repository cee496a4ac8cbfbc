#include "vyr/DelayTaps.h"
#include "support/VectorTargets.h"
#include "vyr/ModChorus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using vyr::CallReadBehind;

namespace
{
// One tap read as a run of one: `delay` behind the slot before `write`.
float readOneTap (const float* line, int n, int write, float delay)
{
    float tap = 0.0f;
    CallReadBehind (line, n, write > 0 ? write - 1 : n - 1, &delay, &tap, 1);
    return tap;
}
} // namespace

// A line holding its own slot numbers makes every tap read as the position
// it was taken from: the slot just written is write - 1, a tap d behind it
// sits at write - 1 - d around the circle, and between two slots the value is
// interpolated.
TEST (DelayTaps, ATapReadsThePositionBehindTheLastWrite)
{
    constexpr int n = 100;
    std::vector<float> line (n);
    for (int k = 0; k < n; ++k)
        line[(size_t) k] = (float) k;

    struct Case
    {
        int write;
        float delay, expected;
        const char* what;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { 50, 10.0f, 39.0f, "a whole number of samples behind" },
        { 50, 10.25f, 38.75f, "between two slots" },
        { 50, 1.0f, 48.0f, "the shortest delay: the slot before the one just written" },
        { 50, 0.3f, 48.0f, "below one sample: read as one" },
        { 50, -7.0f, 48.0f, "negative: read as one" },
        { 50, nan, 48.0f, "not a number: read as one" },
        { 50, 98.0f, 51.0f, "the longest delay, around the circle" },
        { 50, 5000.0f, 51.0f, "beyond the line: read as the longest" },
        { 5, 10.0f, 94.0f, "behind the start of the line: wraps to its end" },
        { 2, std::nextafter (1.0f, 2.0f), 0.0f, "a hair behind slot 0 rounds onto it, not past the end" },
        { 0, 1.5f, 97.5f, "the write index at the start: the slot written last is the end" },
    };

    vyr::test::forEachVectorTarget (
        [&] (auto&&)
        {
            for (const auto& c : cases)
                EXPECT_FLOAT_EQ (readOneTap (line.data(), n, c.write, c.delay), c.expected) << c.what;

            // Between the last slot and the first the circle closes: slot 99
            // blends into slot 0.
            EXPECT_FLOAT_EQ (readOneTap (line.data(), n, 2, 1.5f), 49.5f);
        });
}

// Runs of every length around the eight-tap steps, from every start slot
// near the wrap, with delays that hit both clamps, whole samples, NaN and
// positions that round onto the end of the circle.
TEST (DelayTaps, ARunOfTapsEqualsTapsReadOneByOneOnEveryTarget)
{
    vyr::test::forEachVectorTarget (
        [] (auto&&)
        {
            std::mt19937 random (7);
            std::uniform_real_distribution<float> sample (-1.0f, 1.0f);

            for (int n : { 180, 1060, 8452 })
            {
                std::vector<float> line ((size_t) n);
                for (auto& s : line)
                    s = sample (random);

                std::uniform_real_distribution<float> anyDelay (-3.0f, (float) n + 3.0f);

                for (int firstWrite : { 0, 1, n / 2, n - 9, n - 8, n - 1 })
                {
                    for (int count : { 1, 7, 8, 9, 16, 17, 31 })
                    {
                        std::vector<float> delays ((size_t) count);
                        for (int i = 0; i < count; ++i)
                        {
                            switch (i % 6)
                            {
                                case 0:
                                    delays[(size_t) i] = anyDelay (random);
                                    break;
                                case 1:
                                    delays[(size_t) i] = std::floor (anyDelay (random));
                                    break;
                                case 2:
                                    delays[(size_t) i] = std::numeric_limits<float>::quiet_NaN();
                                    break;
                                case 3:
                                    delays[(size_t) i] = (float) n;
                                    break;
                                case 4:
                                    delays[(size_t) i] = std::nextafter ((float) (firstWrite + i), 1.0e9f);
                                    break;
                                default:
                                    delays[(size_t) i] = 0.25f;
                                    break;
                            }
                        }

                        std::vector<float> taps ((size_t) count);
                        CallReadBehind (line.data(), n, firstWrite, delays.data(), taps.data(), count);

                        for (int i = 0; i < count; ++i)
                        {
                            const int write = (firstWrite + i + 1) % n;
                            ASSERT_EQ (taps[(size_t) i], readOneTap (line.data(), n, write, delays[(size_t) i]))
                                << "n " << n << ", first write " << firstWrite << ", tap " << i << " of " << count
                                << ", delay " << delays[(size_t) i];
                        }
                    }
                }
            }
        });
}

// The chorus reads a run of taps while only the run's first sample is in its
// line, then writes the rest of the run with the wet samples fed back. Its
// output must equal the plain order, one sample written and then one tap
// read, exactly, with and without feedback: at delays long enough that the
// runs get short, at the shortest delay (depth 0), where the runs are as long
// as they can be, and where they are one sample long.
TEST (DelayTaps, ChorusEqualsWritingThenReadingOneSampleAtATimeOnEveryTarget)
{
    vyr::test::forEachVectorTarget (
        [] (auto&&)
        {
            struct Case
            {
                double sampleRate;
                float depthMs;
                int blockSize;
                float feedback;
            };

            const Case cases[] = {
                { 48000.0, 8.3f, 512, 0.0f },    { 48000.0, 11.0f, 4096, 0.5f }, { 44100.0, 2.0f, 7, 0.0f },
                { 8000.0, 11.0f, 256, 0.3f },    { 8000.0, 13.0f, 300, 0.0f },   { 8000.0, 14.9f, 64, -0.6f },
                { 384000.0, 11.0f, 8192, 0.9f }, { 250.0, 2.0f, 16, 0.5f },      { 8000.0, 0.0f, 256, 0.5f },
            };

            for (const auto& c : cases)
            {
                SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, depth " << c.depthMs << " ms, blocks of "
                                                 << c.blockSize << ", feedback " << c.feedback);
                vyr::ModChorus chorus;
                chorus.prepare (c.sampleRate);
                chorus.setRate (0.0f);
                chorus.setDepthMs (c.depthMs);
                chorus.setMix (0.6f);
                chorus.setFeedback (c.feedback);

                // The lines and delays of the design: 22 ms + 4 samples, and
                // with the sweep held, the left's at its mid-point and the
                // right's at its top.
                const int n = (int) (0.022 * c.sampleRate) + 4;
                std::vector<float> lines[2] = { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
                int write = 0;
                float lastWet[2] = { 0.0f, 0.0f };
                float delays[2];
                for (int ch = 0; ch < 2; ++ch)
                    delays[ch] =
                        (float) (((double) ((ch == 0 ? 0.5f : 1.0f) * c.depthMs) + 7.0) * 0.001 * c.sampleRate);

                std::vector<float> left ((size_t) c.blockSize), right ((size_t) c.blockSize);
                const int total = 3 * n + 5 * c.blockSize;

                for (int done = 0; done < total; done += c.blockSize)
                {
                    for (int i = 0; i < c.blockSize; ++i)
                    {
                        const double t = (double) (done + i);
                        left[(size_t) i] = (float) std::sin (0.031 * t) * 0.7f;
                        right[(size_t) i] = (done + i) % 97 < 40 ? 0.0f : (float) std::cos (0.17 * t);
                    }

                    auto expectedLeft = left, expectedRight = right;

                    for (int i = 0; i < c.blockSize; ++i)
                    {
                        float* io[2] = { &expectedLeft[(size_t) i], &expectedRight[(size_t) i] };

                        for (int ch = 0; ch < 2; ++ch)
                            lines[ch][(size_t) write] = *io[ch] + c.feedback * lastWet[ch];

                        write = (write + 1) % n;

                        for (int ch = 0; ch < 2; ++ch)
                        {
                            lastWet[ch] = readOneTap (lines[ch].data(), n, write, delays[ch]);
                            *io[ch] = *io[ch] * (1.0f - 0.6f) + lastWet[ch] * 0.6f;
                        }
                    }

                    chorus.process (left.data(), right.data(), c.blockSize);

                    for (int i = 0; i < c.blockSize; ++i)
                    {
                        ASSERT_EQ (left[(size_t) i], expectedLeft[(size_t) i]) << "sample " << done + i;
                        ASSERT_EQ (right[(size_t) i], expectedRight[(size_t) i]) << "sample " << done + i;
                    }
                }
            }
        });
}
