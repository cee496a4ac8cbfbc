#include "vyr/DelayLineRead.h"
#include "vyr/ModChorus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
// One tap read the plain way: the sample written, the write index moved on,
// the position d samples behind the sample just written, wrapped into the
// circle, interpolated between its two neighbours.
float tapAfterWriting (const std::vector<float>& line, int write, float delay)
{
    const int n = (int) line.size();
    const float d = std::min ((float) (n - 2), std::max (1.0f, delay));
    float r = (float) write - 1.0f - d;

    while (r < 0.0f)
        r += (float) n;

    int i0 = (int) r;
    const float f = r - (float) i0;

    if (i0 >= n)
        i0 -= n;

    return (1.0f - f) * line[(size_t) i0] + f * line[(size_t) ((i0 + 1) % n)];
}
} // namespace

// Runs of every length around the eight-tap steps, from every start slot
// near the wrap, with delays that hit both clamps, whole samples, NaN and
// positions that round onto the end of the circle.
TEST (DelayLineRead, TapsMatchTheSampleBySampleReadExactly)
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
                vyr::delayline::readBehind (line.data(), n, firstWrite, delays.data(), taps.data(), count);

                for (int i = 0; i < count; ++i)
                {
                    const int write = (firstWrite + i + 1) % n;
                    ASSERT_EQ (taps[(size_t) i], tapAfterWriting (line, write, delays[(size_t) i]))
                        << "n " << n << ", first write " << firstWrite << ", tap " << i << " of " << count << ", delay "
                        << delays[(size_t) i];
                }
            }
        }
    }
}

// Without feedback the chorus writes a run of input before reading it back.
// With the sweep held still, its output must equal the plain one-sample-at-a-
// time chorus exactly, at delays long enough that the runs get short and
// where they leave no room at all.
TEST (DelayLineRead, ChorusWithoutFeedbackMatchesTheSampleBySampleChorus)
{
    struct Case
    {
        double sampleRate;
        float depthMs;
        int blockSize;
    };

    const Case cases[] = {
        { 48000.0, 8.3f, 512 }, { 48000.0, 11.0f, 4096 }, { 44100.0, 2.0f, 7 },      { 8000.0, 11.0f, 256 },
        { 8000.0, 13.0f, 300 }, { 8000.0, 14.9f, 64 },    { 384000.0, 11.0f, 8192 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, depth " << c.depthMs << " ms, blocks of "
                                         << c.blockSize);
        vyr::ModChorus chorus;
        chorus.prepare (c.sampleRate);
        chorus.setRate (0.0f);
        chorus.setDepthMs (c.depthMs);
        chorus.setMix (0.6f);
        chorus.setFeedback (0.0f);

        const int n = chorus.getLineLength();
        std::vector<float> lines[2] = { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        int write = 0;

        // The sweep stands at the left's mid-point and the right's top.
        const float delays[2] = { chorus.delayInSamples (0.5f), chorus.delayInSamples (1.0f) };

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
                    lines[ch][(size_t) write] = *io[ch];

                write = (write + 1) % n;

                for (int ch = 0; ch < 2; ++ch)
                    *io[ch] = *io[ch] * (1.0f - 0.6f) + tapAfterWriting (lines[ch], write, delays[ch]) * 0.6f;
            }

            chorus.process (left.data(), right.data(), c.blockSize);

            for (int i = 0; i < c.blockSize; ++i)
            {
                ASSERT_EQ (left[(size_t) i], expectedLeft[(size_t) i]) << "sample " << done + i;
                ASSERT_EQ (right[(size_t) i], expectedRight[(size_t) i]) << "sample " << done + i;
            }
        }
    }
}
