/*
 * Builds the DC blocker's filter loop once for each Highway target and picks one at run time. The
 * public calls first skip a blocker that is at rest and fed silence. Otherwise processChannels
 * copies each blocker's double state into small arrays and decides whether the rest rule is
 * needed. It then dispatches FilterDcChannels and writes the state back. FilterDcChannels steps a
 * stereo pair in one two-lane vector where the target has one, and otherwise steps each channel
 * alone at one lane.
 */
#undef HWY_TARGET_INCLUDE
// Naming this file lets foreach_target.h include it again once per enabled target; the #undef
// first avoids redefining a macro set elsewhere.
#define HWY_TARGET_INCLUDE "vyr/DcBlocker.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "vyr/DcBlocker-inl.h"
#include "vyr/DcBlocker.h"

#include "SampleChecks.h"

#include <cmath>

HWY_BEFORE_NAMESPACE();
namespace vyr::HWY_NAMESPACE
{
namespace
{
// Loads the saved state into vectors and runs every sample through DcBlockerStep. It writes each
// result back over its input as float, then stores the state so the next block continues the
// recursion where this one stopped.
template <bool RestRule, class D>
void filterLanes (D d, double r, double restThreshold, double* lastInput, double* lastFirstOutput, double* lastOutput,
                  float* const* channels, int numSamples)
{
    using V = hn::Vec<D>;
    constexpr size_t lanes = hn::MaxLanes (d);
    DcSections<V> s { hn::LoadU (d, lastInput), hn::LoadU (d, lastFirstOutput), hn::LoadU (d, lastOutput) };
    const V rv = hn::Set (d, r), threshold = hn::Set (d, restThreshold);
    float* const first = channels[0];
    // With one lane, lanes - 1 is 0, so this aliases the first channel; it is written only in the
    // two-lane branch.
    float* const second = channels[lanes - 1];

    for (int i = 0; i < numSamples; ++i)
    {
        // Each float sample is widened to double so the recursion runs in double; the result is
        // narrowed back to float only on output.
        V x = hn::Set (d, static_cast<double> (first[i]));
        // Unqualified, found by argument-dependent lookup: the one-lane
        // scalar target has no InterleaveLower and never gets here.
        if constexpr (lanes == 2)
            x = InterleaveLower (d, x, hn::Set (d, static_cast<double> (second[i])));

        const V y = DcBlockerStep<RestRule> (d, x, rv, threshold, s);
        // Lane 0 holds the first channel and lane 1 the second, matching the order InterleaveLower
        // put them in.
        first[i] = static_cast<float> (hn::GetLane (y));
        if constexpr (lanes == 2)
            second[i] = static_cast<float> (hn::ExtractLane (y, 1));
    }

    hn::StoreU (s.lastInput, d, lastInput);
    hn::StoreU (s.lastFirstOutput, d, lastFirstOutput);
    hn::StoreU (s.lastOutput, d, lastOutput);
}
} // namespace

// `numChannels` (1 or 2) channels side by side where a vector holds two
// doubles, one after the other where it does not.
void FilterDcChannels (double r, double restThreshold, bool restRule, double* lastInput, double* lastFirstOutput,
                       double* lastOutput, float* const* channels, int numChannels, int numSamples)
{
    const hn::CappedTag<double, 2> d2;
    const hn::CappedTag<double, 1> d1;

    // The capped tag has two lanes only on targets whose vectors hold at least two doubles; the
    // scalar target caps at one and falls through.
    if (numChannels == 2 && hn::MaxLanes (d2) == 2)
    {
        if (restRule)
            filterLanes<true> (d2, r, restThreshold, lastInput, lastFirstOutput, lastOutput, channels, numSamples);
        else
            filterLanes<false> (d2, r, restThreshold, lastInput, lastFirstOutput, lastOutput, channels, numSamples);
        return;
    }

    // Offsetting every pointer by ch hands each one-lane pass its own channel and its own element
    // of each state array.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (restRule)
            filterLanes<true> (d1, r, restThreshold, lastInput + ch, lastFirstOutput + ch, lastOutput + ch,
                               channels + ch, numSamples);
        else
            filterLanes<false> (d1, r, restThreshold, lastInput + ch, lastFirstOutput + ch, lastOutput + ch,
                                channels + ch, numSamples);
    }
}
} // namespace vyr::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vyr
{
HWY_EXPORT (FilterDcChannels);

namespace
{
constexpr double restThreshold = 1.0 / 1073741824.0; // 2^-30
} // namespace

double DcBlocker::poleRadiusFor (double sampleRate) noexcept
{
    // R = exp(-2π · 10 / fs); at 48000 Hz the exponent is about -0.001309, giving R ≈ 0.998692,
    // closer to 1 the higher the rate.
    return std::exp (-6.283185307179586 * cornerHz / sampleRate);
}

void DcBlocker::prepare (double sampleRate) noexcept
{
    r = poleRadiusFor (sampleRate);
    // Clearing after R changes keeps state built at the old rate from feeding the new recursion.
    reset();
}

void DcBlocker::reset() noexcept
{
    lastInput = 0.0;
    lastFirstOutput = 0.0;
    lastOutput = 0.0;
}

bool DcBlocker::isAtRest() const noexcept
{
    // The rest rule stores exact zeros, so exact comparison is what makes this true once the
    // output has decayed.
    return lastInput == 0.0 && lastFirstOutput == 0.0 && lastOutput == 0.0;
}

void DcBlocker::processChannels (DcBlocker* const* blockers, float* const* channels, int numChannels,
                                 int numSamples) noexcept
{
    // The arrays hold two entries, so numChannels must be 1 or 2.
    double lastInputs[2], lastFirstOutputs[2], lastOutputs[2];
    // One flag covers both lanes; switching the rule on for a channel without zeros changes
    // nothing, since it acts only on a lane whose input was zero twice.
    bool restRule = false;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        lastInputs[ch] = blockers[ch]->lastInput;
        lastFirstOutputs[ch] = blockers[ch]->lastFirstOutput;
        lastOutputs[ch] = blockers[ch]->lastOutput;
        // The rest rule acts only on an input of exactly zero, so a block
        // without one (any block while a note sounds) runs the recursions alone.
        restRule = restRule || containsZero (channels[ch], numSamples);
    }

    // R comes from the first blocker; processPair reaches here with two channels only when both Rs
    // are equal.
    HWY_DYNAMIC_DISPATCH (FilterDcChannels)
    (blockers[0]->r, restThreshold, restRule, lastInputs, lastFirstOutputs, lastOutputs, channels, numChannels,
     numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        blockers[ch]->lastInput = lastInputs[ch];
        blockers[ch]->lastFirstOutput = lastFirstOutputs[ch];
        blockers[ch]->lastOutput = lastOutputs[ch];
    }
}

void DcBlocker::process (float* samples, int numSamples) noexcept
{
    // At rest, silence in gives silence out, so leaving the buffer untouched is already the right
    // output.
    if (isAtRest() && isSilent (samples, numSamples))
        return;

    // Passing the address of a local pointer lets one blocker use the array interface as a
    // one-channel set.
    DcBlocker* self = this;
    processChannels (&self, &samples, 1, numSamples);
}

void DcBlocker::processPair (DcBlocker& left, DcBlocker& right, float* leftSamples, float* rightSamples,
                             int numSamples) noexcept
{
    const bool leftRests = left.isAtRest() && isSilent (leftSamples, numSamples);
    const bool rightRests = right.isAtRest() && isSilent (rightSamples, numSamples);

    // If either side rests, only the other is filtered, on its own through process; for example a
    // silent, resting left with a playing right runs just the right.
    if (leftRests || rightRests)
    {
        if (! leftRests)
            left.process (leftSamples, numSamples);
        if (! rightRests)
            right.process (rightSamples, numSamples);
        return;
    }

    // Side by side the two share one R; blockers prepared at different rates
    // go one after the other.
    if (left.r != right.r)
    {
        left.process (leftSamples, numSamples);
        right.process (rightSamples, numSamples);
        return;
    }

    // Both blockers share one R here, so a single vector pass with that R serves both.
    DcBlocker* blockers[] = { &left, &right };
    float* channels[] = { leftSamples, rightSamples };
    processChannels (blockers, channels, 2, numSamples);
}
} // namespace vyr
#endif
