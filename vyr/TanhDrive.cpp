#include "TanhDrive.h"

#include "DriveSteps.h"
#include "LogCosh.h"
#include "SampleChecks.h"

#include <algorithm>
#include <cmath>

namespace vyr
{
namespace
{
// Silence is exact only if this equals the tanh the midpoint branch computes
// at run time; the volatile read keeps the compiler from folding it to a
// correctly rounded constant that can differ in the last bit.
double runtimeTanhOfBias() noexcept
{
    volatile double b = static_cast<double> (TanhDrive::bias);
    return std::tanh (b);
}

// Below this step the difference quotient divides by almost nothing and the
// curve's value at the midpoint is used instead.
constexpr double smallestStep = 1e-6;

// The mean of tanh over the step from pv to v, i.e. the antiderivative's
// difference quotient; the midpoint where the quotient would divide by
// (almost) nothing.
inline double averagedTanh (double v, double F, double pv, double pF) noexcept
{
    return std::abs (v - pv) < smallestStep ? std::tanh ((pv + v) * 0.5) : (F - pF) / (v - pv);
}

// 1 / tanh(gain): the curve's full-scale output brought back to about 1.
inline float normaliserFor (float gain) noexcept
{
    return static_cast<float> (1.0 / std::tanh (static_cast<double> (gain)));
}

// One value through the block kernel, so it is exactly the value the same
// argument gets inside a block.
double logCoshOf (double v) noexcept
{
    double out;
    CallLogCosh (&v, &out, 1);
    return out;
}

// Where a sample sits on the curve: scaled by the gain, shifted by the bias.
// Through the block kernel, as the values of a chunk are.
double curveArgument (float x, float gain) noexcept
{
    double v;
    CallCurveArguments (&x, &gain, static_cast<double> (TanhDrive::bias), &v, 1);
    return v;
}

// One sample out of the stage, from its dry value x and the curve's mean over
// the step, through the block kernel.
float shapedSample (float x, double meanTanh, double tanhBias, float normaliser, float mixAmount) noexcept
{
    CallShapeSamples (&x, &meanTanh, tanhBias, &normaliser, &mixAmount, 1);
    return x;
}
} // namespace

void TanhDrive::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    gain.prepare (sampleRate, 0.02);
    mix.prepare (sampleRate, 0.02);

    // The memory starts at the curve's rest point, where silence sits, so a
    // fresh instance gives exact silence from its first sample.
    const auto rest = static_cast<double> (bias);
    const double restAntiderivative = logCoshOf (rest);

    for (int slot = 0; slot < 2; ++slot)
    {
        lastArg[slot] = rest;
        lastAntiderivative[slot] = restAntiderivative;
    }
}

void TanhDrive::jumpToTargets() noexcept
{
    gain.jumpTo (gain.getTarget());
    mix.jumpTo (mix.getTarget());
}

void TanhDrive::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels == 0 || numSamples == 0)
        return;

    const double tanhBias = runtimeTanhOfBias();

    // Past two channels, later channels share the second slot sample by
    // sample, so they have to be run interleaved.
    if (numChannels > 2)
    {
        processInterleaved (buffer, tanhBias);
        return;
    }

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int frames = std::min (chunkSize, numSamples - start);

        // At rest on silence the output is exactly zero: only the ramps move.
        bool allAtRest = true;
        for (int ch = 0; ch < numChannels && allAtRest; ++ch)
            allAtRest = isSilentAtRest (buffer.getReadPointer (ch, start), ch, frames);

        if (allAtRest)
        {
            gain.skip (frames);
            mix.skip (frames);
            continue;
        }

        // The ramps advance once per frame, shared by the channels; the
        // normaliser's tanh is only taken again when the gain moves.
        const bool gainHeld = gain.isAtTarget();
        gain.next (gains.data(), frames);
        mix.next (mixes.data(), frames);

        if (gainHeld)
        {
            std::fill_n (normalisers.begin(), frames, normaliserFor (gains[0]));
        }
        else
        {
            float previousGain = 0.0f, normaliser = 0.0f;
            for (int j = 0; j < frames; ++j)
            {
                const float g = gains[(size_t) j];

                if (j == 0 || g != previousGain)
                {
                    normaliser = normaliserFor (g);
                    previousGain = g;
                }

                normalisers[(size_t) j] = normaliser;
            }
        }

        for (int ch = 0; ch < numChannels; ++ch)
            processChannelChunk (buffer.getWritePointer (ch, start), ch, frames, tanhBias);
    }
}

void TanhDrive::processChannelChunk (float* samples, int slot, int numFrames, double tanhBias) noexcept
{
    // The curve's memory already holds the resting argument: nothing to do.
    if (isSilentAtRest (samples, slot, numFrames))
        return;

    CallCurveArguments (samples, gains.data(), static_cast<double> (bias), args.data(), numFrames);
    CallLogCosh (args.data(), antiderivatives.data(), numFrames);

    if (! isFinite (samples, numFrames))
    {
        processChannelChunkSampleBySample (samples, slot, numFrames, tanhBias);
        return;
    }

    // Each sample's step starts where the previous one ended: the quotients
    // for the whole chunk at once, then the few steps too small to divide by.
    const double pv = lastArg[slot], pF = lastAntiderivative[slot];

    if (CallDifferenceQuotients (args.data(), antiderivatives.data(), pv, pF, smallestStep, quotients.data(),
                                 numFrames))
    {
        for (int j = 0; j < numFrames; ++j)
        {
            const double previous = j == 0 ? pv : args[(size_t) j - 1];

            if (std::abs (args[(size_t) j] - previous) < smallestStep)
                quotients[(size_t) j] = std::tanh ((previous + args[(size_t) j]) * 0.5);
        }
    }

    CallShapeSamples (samples, quotients.data(), tanhBias, normalisers.data(), mixes.data(), numFrames);

    lastArg[slot] = args[(size_t) numFrames - 1];
    lastAntiderivative[slot] = antiderivatives[(size_t) numFrames - 1];
}

void TanhDrive::processChannelChunkSampleBySample (float* samples, int slot, int numFrames, double tanhBias) noexcept
{
    double pv = lastArg[slot], pF = lastAntiderivative[slot];

    for (int j = 0; j < numFrames; ++j)
    {
        const float x = samples[j];

        // A non-finite sample is dropped to silence and leaves the curve's
        // history alone, so one bad value cannot poison every later one.
        if (! std::isfinite (x))
        {
            samples[j] = 0.0f;
            continue;
        }

        const double v = args[(size_t) j], F = antiderivatives[(size_t) j];
        samples[j] =
            shapedSample (x, averagedTanh (v, F, pv, pF), tanhBias, normalisers[(size_t) j], mixes[(size_t) j]);
        pv = v;
        pF = F;
    }

    lastArg[slot] = pv;
    lastAntiderivative[slot] = pF;
}

bool TanhDrive::isAtRest() const noexcept
{
    return lastArg[0] == static_cast<double> (bias) && lastArg[1] == static_cast<double> (bias) && gain.isAtTarget() &&
           mix.isAtTarget();
}

bool TanhDrive::isSilentAtRest (const float* samples, int slot, int numFrames) const noexcept
{
    // Resting on the bias, silence in gives exactly zero out and leaves the
    // curve's memory where it is.
    return lastArg[slot] == static_cast<double> (bias) && isSilent (samples, numFrames);
}

void TanhDrive::processInterleaved (juce::AudioBuffer<float>& buffer, double tanhBias) noexcept
{
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int j = 0; j < buffer.getNumSamples(); ++j)
    {
        const float g = gain.next();
        const float m = mix.next();
        const float normaliser = normaliserFor (g);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const int slot = ch < 1 ? 0 : 1;
            float& sample = channels[ch][j];
            const float x = sample;

            if (! std::isfinite (x))
            {
                sample = 0.0f;
                continue;
            }

            const double v = curveArgument (x, g);
            const double F = logCoshOf (v);
            sample =
                shapedSample (x, averagedTanh (v, F, lastArg[slot], lastAntiderivative[slot]), tanhBias, normaliser, m);
            lastArg[slot] = v;
            lastAntiderivative[slot] = F;
        }
    }
}
} // namespace vyr
