// The LFO: its exact run-at-a-time stepping, and its sines and cosines a
// block at a time with vector instructions.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vyr/Lfo.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include "vyr/Lfo.h"
#include "vyr/VectorBlocks-inl.h"

#include <algorithm>
#include <cmath>
#include <limits>

HWY_BEFORE_NAMESPACE();
namespace vyr::HWY_NAMESPACE
{
void SinCosTwoPi (const double* phases, double* sines, double* cosines, int n)
{
    const hn::ScalableTag<double> d;

    forEachVector (d, phases, n,
                   [&] (auto p, int i, int count)
                   {
                       const auto angle = hn::Mul (hn::Set (d, 6.283185307179586), p);
                       storeFirst (d, hn::Sin (d, angle), sines + i, count);
                       storeFirst (d, hn::Cos (d, angle), cosines + i, count);
                   });
}
} // namespace vyr::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vyr
{
HWY_EXPORT (SinCosTwoPi);

void CallSinCosTwoPi (const double* phases, double* sines, double* cosines, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (SinCosTwoPi) (phases, sines, cosines, n);
}

namespace
{
// The per-step change inside the current binade when it is the same for
// every step there, or a negative value when it is not (ties, which round
// differently from step to step, and everything outside the usual ranges).
double stepWithinBinade (double phase, double increment, double& binadeEnd) noexcept
{
    if (! (phase >= std::numeric_limits<double>::min() && phase < 1.0 && increment > 0.0 && increment < 1.0))
        return -1.0;

    int exponent = 0;
    std::frexp (phase, &exponent); // phase in [2^(exponent - 1), 2^exponent)
    binadeEnd = std::ldexp (1.0, exponent);
    const double spacing = std::ldexp (1.0, exponent - 53);

    // Both exact: a scaling by a power of two, and the fraction of a number
    // below 2^52.
    const double units = increment / spacing;
    if (! (units < 0x1p52))
        return -1.0;

    const double whole = std::floor (units);
    const double fraction = units - whole;

    if (fraction == 0.5)
        return -1.0;

    return (fraction < 0.5 ? whole : whole + 1.0) * spacing;
}
} // namespace

void Lfo::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    phase = 0.0;
}

void Lfo::advance (int numSteps, double* phasesAfter) noexcept
{
    // A local copy: the phases written out may not be taken to alias it.
    double p = phase;
    int done = 0;

    while (done < numSteps)
    {
        double binadeEnd = 0.0;
        const double step = stepWithinBinade (p, increment, binadeEnd);
        int runLength = 0;

        if (step == 0.0)
        {
            runLength = numSteps - done; // the increment rounds away: the phase never moves
        }
        else if (step > 0.0)
        {
            // Steps that certainly start and end inside the binade; two to
            // spare for the rounding of this estimate.
            const double room = (binadeEnd - p) / step - 2.0;
            runLength = room > 0.0 ? static_cast<int> (std::min (room, static_cast<double> (numSteps - done))) : 0;
        }

        if (runLength > 0)
        {
            if (phasesAfter != nullptr)
                for (int j = 0; j < runLength; ++j)
                    phasesAfter[done + j] = p + static_cast<double> (j + 1) * step;

            p += static_cast<double> (runLength) * step;
            done += runLength;
            continue;
        }

        double next = p + increment;

        if (next >= 1.0)
            next -= 1.0;

        p = next;

        if (phasesAfter != nullptr)
            phasesAfter[done] = p;

        ++done;
    }

    phase = p;
}

void Lfo::run (int numSteps, double* sines, double* cosines) noexcept
{
    // The phases before every step and after the last, then one pass of the
    // sine kernel over all of them.
    phases[0] = phase;
    advance (numSteps, phases.data() + 1);
    CallSinCosTwoPi (phases.data(), sines, cosines, numSteps + 1);
}
} // namespace vyr
#endif
