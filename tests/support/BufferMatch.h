#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// Sample-by-sample comparison of rendered audio. A failure names the first
// sample that differs (channel and index, both values) and how many differ,
// so a fault shows where it starts rather than as a bare "not equal".
namespace vyr::test
{
// Read-only channels of samples: an AudioBuffer, one vector, or one vector
// per channel. Views are cheap and hold no samples of their own.
class Samples
{
public:
    Samples (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            add (buffer.getReadPointer (ch), buffer.getNumSamples());
    }

    Samples (const std::vector<float>& mono) { add (mono.data(), (int) mono.size()); }

    Samples (const std::vector<std::vector<float>>& channels)
    {
        for (const auto& c : channels)
            add (c.data(), (int) c.size());
    }

    // Channels [first, first + count), clipped to those that exist.
    Samples channels (int first, int count) const
    {
        Samples result;
        for (int ch = first; ch < juce::jmin (first + count, numChannels()); ++ch)
            result.add (data[(size_t) ch], lengths[(size_t) ch]);
        return result;
    }

    // Samples from `start` to the end of every channel.
    Samples from (int start) const { return range (start, std::numeric_limits<int>::max()); }

    // Samples [start, start + count) of every channel, clipped to those that
    // exist.
    Samples range (int start, int count) const
    {
        Samples result;
        for (size_t ch = 0; ch < data.size(); ++ch)
        {
            const int skip = juce::jlimit (0, lengths[ch], start);
            result.add (data[ch] + skip, juce::jlimit (0, lengths[ch] - skip, count));
        }
        return result;
    }

    int numChannels() const noexcept { return (int) data.size(); }
    int length (int channel) const noexcept { return lengths[(size_t) channel]; }
    float at (int channel, int index) const noexcept { return data[(size_t) channel][index]; }

private:
    Samples() = default;

    void add (const float* samples, int count)
    {
        data.push_back (samples);
        lengths.push_back (count);
    }

    std::vector<const float*> data;
    std::vector<int> lengths;
};

// How close two renders must be.
struct Match
{
    // Every sample bit for bit (NaNs never match).
    static Match exactly() { return { 0.0f, true }; }

    // Every sample within `tolerance`; an exact zero in the expected render
    // must still be an exact zero in the actual one, so that "within 1e-6"
    // cannot hide a tail that never reaches digital silence.
    static Match within (float tolerance) { return { tolerance, true }; }

    // Within `tolerance` with no special rule for zeros.
    static Match withinLoosely (float tolerance) { return { tolerance, false }; }

    float tolerance;
    bool zerosExact;
};

inline ::testing::AssertionResult samplesMatch (const Samples& actual, const Samples& expected,
                                                Match match = Match::exactly())
{
    if (actual.numChannels() != expected.numChannels())
        return ::testing::AssertionFailure()
               << actual.numChannels() << " channels, expected " << expected.numChannels();

    for (int ch = 0; ch < actual.numChannels(); ++ch)
        if (actual.length (ch) != expected.length (ch))
            return ::testing::AssertionFailure() << "channel " << ch << " holds " << actual.length (ch)
                                                 << " samples, expected " << expected.length (ch);

    long differing = 0;
    int firstChannel = -1, firstIndex = -1;
    float worst = 0.0f;

    for (int ch = 0; ch < actual.numChannels(); ++ch)
    {
        for (int i = 0; i < actual.length (ch); ++i)
        {
            const float a = actual.at (ch, i), e = expected.at (ch, i);
            const float difference = std::abs (a - e);
            const bool zeroBroken = match.zerosExact && e == 0.0f && a != 0.0f;
            // Written so that a NaN on either side fails.
            const bool close = match.tolerance == 0.0f ? a == e : difference <= match.tolerance;

            if (close && ! zeroBroken)
                continue;

            if (differing++ == 0)
            {
                firstChannel = ch;
                firstIndex = i;
            }
            worst = std::isnan (difference) ? difference : juce::jmax (worst, difference);
        }
    }

    if (differing == 0)
        return ::testing::AssertionSuccess();

    const auto a = actual.at (firstChannel, firstIndex), e = expected.at (firstChannel, firstIndex);
    auto failure = ::testing::AssertionFailure();
    failure << differing << " sample(s) differ; the first is channel " << firstChannel << ", sample " << firstIndex
            << ": " << juce::String (a, 9) << ", expected " << juce::String (e, 9);
    if (match.zerosExact && e == 0.0f && std::abs (a - e) <= match.tolerance)
        failure << " (an exact zero)";
    failure << "; largest difference " << worst;
    if (match.tolerance > 0.0f)
        failure << ", tolerance " << match.tolerance;
    return failure;
}

// Every sample exactly zero: digital silence, not merely quiet.
inline ::testing::AssertionResult exactSilence (const Samples& samples)
{
    for (int ch = 0; ch < samples.numChannels(); ++ch)
        for (int i = 0; i < samples.length (ch); ++i)
            if (samples.at (ch, i) != 0.0f)
                return ::testing::AssertionFailure() << "channel " << ch << ", sample " << i << " is "
                                                     << juce::String (samples.at (ch, i), 9) << ", not 0";

    return ::testing::AssertionSuccess();
}

// Root-mean-square level over every sample of every channel (0 for none).
inline double rms (const Samples& samples)
{
    double sum = 0.0;
    long count = 0;
    for (int ch = 0; ch < samples.numChannels(); ++ch)
        for (int i = 0; i < samples.length (ch); ++i, ++count)
            sum += (double) samples.at (ch, i) * (double) samples.at (ch, i);

    return count == 0 ? 0.0 : std::sqrt (sum / (double) count);
}

// ... of samples [start, start + n) of one channel.
inline double rms (const std::vector<float>& channel, size_t start, size_t n)
{
    return rms (Samples (channel).range ((int) start, (int) n));
}

// Every sample finite and no larger than `bound` in magnitude.
inline ::testing::AssertionResult finiteAndWithin (const Samples& samples, float bound)
{
    for (int ch = 0; ch < samples.numChannels(); ++ch)
        for (int i = 0; i < samples.length (ch); ++i)
            if (const float x = samples.at (ch, i); ! std::isfinite (x) || std::abs (x) > bound)
                return ::testing::AssertionFailure() << "channel " << ch << ", sample " << i << " is "
                                                     << juce::String (x, 9) << ", outside +/-" << bound;

    return ::testing::AssertionSuccess();
}
} // namespace vyr::test
