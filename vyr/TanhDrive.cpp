#include "TanhDrive.h"

#include "DriveSteps.h"
#include "LogCosh.h"
#include "SampleChecks.h"

#include <algorithm>
#include <cmath>

namespace vyr
{
// One sample x of a channel through the stage, at gain g and mix m, where pv
// is the curve's argument for the sample before it in the same channel slot:
//
//     v   = x g + bias                       where the sample sits on the curve
//     y   = (F(v) - F(pv)) / (v - pv)        the mean of tanh over the step
//                                            from pv to v, F = ln cosh
//     w   = (y - tanh(bias)) / tanh(g)       the rest level off, the level back
//     out = x (1 - m) + w m
//
// Taking tanh's mean over each step rather than its value at v is what keeps
// the curve's new harmonics from folding back as aliases. Where the step is
// too short to divide by, the mean is tanh at the step's midpoint.
//
// A run of samples takes these one line at a time, each with its own vector
// kernel: v (CallCurveArguments), F (CallLogCosh), y (CallDifferenceQuotients,
// with meanTanhOverStep below wherever a step is short) and w and out
// (CallShapeSamples). The kernels compute every value by the same operations
// as the formulas here, so where a sample falls in a run changes nothing.
namespace
{
constexpr double smallestStep = 1e-6;

// y: the mean of tanh over the step from pv to v.
double meanTanhOverStep (double pv, double pF, double v, double F) noexcept
{
    return std::abs (v - pv) < smallestStep ? std::tanh ((pv + v) * 0.5) : (F - pF) / (v - pv);
}

// 1 / tanh(g): the curve's full-scale output brought back to about 1.
float normaliserFor (float gain) noexcept
{
    return static_cast<float> (1.0 / std::tanh (static_cast<double> (gain)));
}

// Silence is exact only if this equals the tanh that meanTanhOverStep takes
// at run time; the volatile read keeps the compiler from folding it to a
// correctly rounded constant that can differ in the last bit.
double runtimeTanhOfBias() noexcept
{
    volatile double b = static_cast<double> (TanhDrive::bias);
    return std::tanh (b);
}
} // namespace

void TanhDrive::run (float* samples, int slot, int n, const float* runGains, const float* runNormalisers,
                     const float* runMixes, double tanhBias) noexcept
{
    double& pv = lastArg[slot];
    double& pF = lastAntiderivative[slot];

    // Resting on the bias, silence in gives exactly zero out and leaves the
    // memory where it is.
    if (pv == static_cast<double> (bias) && isSilent (samples, n))
        return;

    CallCurveArguments (samples, runGains, static_cast<double> (bias), args.data(), n);
    CallLogCosh (args.data(), antiderivatives.data(), n);

    // A non-finite sample is dropped to silence and the curve stands still
    // over it, so one bad value cannot poison every later one.
    int numDropped = 0;

    if (! isFinite (samples, n))
    {
        for (int j = 0; j < n; ++j)
        {
            if (! std::isfinite (samples[j]))
            {
                args[(size_t) j] = j == 0 ? pv : args[(size_t) j - 1];
                antiderivatives[(size_t) j] = j == 0 ? pF : antiderivatives[(size_t) j - 1];
                dropped[(size_t) numDropped++] = j;
            }
        }
    }

    // The steps that are long enough to divide by are the common case and go
    // a vector at a time; a run with any short one is taken step by step.
    if (CallDifferenceQuotients (args.data(), antiderivatives.data(), pv, pF, smallestStep, quotients.data(), n))
    {
        double previous = pv, previousF = pF;

        for (int j = 0; j < n; ++j)
        {
            quotients[(size_t) j] =
                meanTanhOverStep (previous, previousF, args[(size_t) j], antiderivatives[(size_t) j]);
            previous = args[(size_t) j];
            previousF = antiderivatives[(size_t) j];
        }
    }

    CallShapeSamples (samples, quotients.data(), tanhBias, runNormalisers, runMixes, n);

    for (int k = 0; k < numDropped; ++k)
        samples[dropped[(size_t) k]] = 0.0f;

    pv = args[(size_t) n - 1];
    pF = antiderivatives[(size_t) n - 1];
}

void TanhDrive::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numFrames = buffer.getNumSamples();

    if (numChannels == 0 || numFrames == 0)
        return;

    const double tanhBias = runtimeTanhOfBias();
    float* const* channels = buffer.getArrayOfWritePointers();

    // Channel 0 has slot 0 to itself; every later channel uses slot 1, so past
    // two channels that slot's signal is theirs interleaved, and a chunk holds
    // only as many frames as fit the scratch that way.
    const int sharingSlot1 = std::max (1, numChannels - 1);
    const int framesPerChunk = std::max (1, chunkSize / sharingSlot1);

    for (int start = 0; start < numFrames; start += framesPerChunk)
    {
        const int frames = std::min (framesPerChunk, numFrames - start);

        nextSettings (frames);
        runSlot (0, channels, 1, start, frames, tanhBias);

        if (numChannels > 1)
            runSlot (1, channels + 1, numChannels - 1, start, frames, tanhBias);
    }
}

void TanhDrive::runSlot (int slot, float* const* channels, int numChannels, int start, int numFrames,
                         double tanhBias) noexcept
{
    if (numChannels == 1)
    {
        run (channels[0] + start, slot, numFrames, gains.data(), normalisers.data(), mixes.data(), tanhBias);
        return;
    }

    // Channels that share the slot run as one signal, frame by frame in
    // channel order, each sample with the settings of its frame.
    const int total = numFrames * numChannels;

    for (int from = 0; from < total; from += chunkSize)
    {
        const int n = std::min (chunkSize, total - from);

        for (int k = 0; k < n; ++k)
        {
            const auto frame = (size_t) ((from + k) / numChannels);
            shared.samples[(size_t) k] = channels[(from + k) % numChannels][(size_t) start + frame];
            shared.gains[(size_t) k] = gains[frame];
            shared.normalisers[(size_t) k] = normalisers[frame];
            shared.mixes[(size_t) k] = mixes[frame];
        }

        run (shared.samples.data(), slot, n, shared.gains.data(), shared.normalisers.data(), shared.mixes.data(),
             tanhBias);

        for (int k = 0; k < n; ++k)
            channels[(from + k) % numChannels][start + (from + k) / numChannels] = shared.samples[(size_t) k];
    }
}

void TanhDrive::nextSettings (int numFrames) noexcept
{
    // The ramps advance once per frame, shared by the channels; the
    // normaliser's tanh is only taken again when the gain moves.
    const bool gainHeld = gain.isAtTarget();
    gain.next (gains.data(), numFrames);
    mix.next (mixes.data(), numFrames);

    if (gainHeld)
    {
        std::fill_n (normalisers.begin(), numFrames, normaliserFor (gains[0]));
        return;
    }

    float previousGain = 0.0f, normaliser = 0.0f;

    for (int j = 0; j < numFrames; ++j)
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

void TanhDrive::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    gain.prepare (sampleRate, 0.02);
    mix.prepare (sampleRate, 0.02);

    // The memory starts at the curve's rest point, where silence sits, so a
    // fresh instance gives exact silence from its first sample.
    const auto rest = static_cast<double> (bias);
    double restAntiderivative;
    CallLogCosh (&rest, &restAntiderivative, 1);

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

bool TanhDrive::isAtRest() const noexcept
{
    return lastArg[0] == static_cast<double> (bias) && lastArg[1] == static_cast<double> (bias) && gain.isAtTarget() &&
           mix.isAtTarget();
}
} // namespace vyr
