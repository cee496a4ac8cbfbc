// The LFO: its exact run-at-a-time stepping, and its sines and cosines a
// block at a time with vector instructions.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vyr/Lfo.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include "vyr/Lfo.h"
#include "vyr/simd/VectorBlocks-inl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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
double powerOfTwo (std::uint64_t biasedExponent) noexcept
{
    const std::uint64_t bits = biasedExponent << 52;
    double value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}
} // namespace

double Lfo::stepWithinBinade (double p, double& binadeEnd) noexcept
{
    // Read straight from the bits, as this runs every block even at rest:
    // a positive normal phase lies in [2^(e - 1023), 2^(e - 1022)) for its
    // biased exponent e, where doubles are 2^(e - 1075) apart. (A negative
    // one has the sign bit in e and matches no binade worked out below.)
    std::uint64_t bits;
    std::memcpy (&bits, &p, sizeof bits);
    const std::uint64_t exponent = bits >> 52;

    // The binade and the increment of the last call: usually the case, as
    // the phase stays in [0.5, 1) half the time.
    if (exponent == lastBinade.exponent && increment == lastBinade.increment)
    {
        binadeEnd = lastBinade.end;
        return lastBinade.step;
    }

    // A spacing below the normal range (phases that small step one by one),
    // and everything outside the usual ranges.
    if (! (p < 1.0 && exponent > 52 && increment > 0.0 && increment < 1.0))
        return -1.0;

    binadeEnd = powerOfTwo (exponent + 1);
    const double spacing = powerOfTwo (exponent - 52);

    // All exact: a scaling by a power of two, the whole part of a positive
    // number below 2^52, and its fraction.
    const double units = increment * powerOfTwo (2098 - exponent);
    if (! (units < 0x1p52))
        return -1.0;

    const auto whole = static_cast<double> (static_cast<std::int64_t> (units));
    const double fraction = units - whole;

    if (fraction == 0.5)
        return -1.0;

    const double step = (fraction < 0.5 ? whole : whole + 1.0) * spacing;
    lastBinade = { exponent, increment, step, binadeEnd };
    return step;
}

void Lfo::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    increment = rate / sampleRate;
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
        const double step = stepWithinBinade (p, binadeEnd);
        int runLength = 0;

        if (step == 0.0)
        {
            runLength = numSteps - done; // the increment rounds away: the phase never moves
        }
        else if (step > 0.0)
        {
            // Steps that certainly start and end inside the binade, with two
            // to spare. Usually all the rest fit, which needs no division:
            // multiples of the spacing below the binade's end are exact, so
            // the sum rounds past the end only if it truly lies past it.
            const int wanted = numSteps - done;

            if (p + (static_cast<double> (wanted) + 2.0) * step < binadeEnd)
            {
                runLength = wanted;
            }
            else
            {
                const double room = (binadeEnd - p) / step - 2.0;
                runLength = room > 0.0 ? static_cast<int> (std::min (room, static_cast<double> (wanted))) : 0;
            }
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
