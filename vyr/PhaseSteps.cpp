#include "PhaseSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vyr
{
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

void stepPhase (double& phase, double increment, double* phasesAfter, int numSteps) noexcept
{
    int done = 0;

    while (done < numSteps)
    {
        double binadeEnd = 0.0;
        const double step = stepWithinBinade (phase, increment, binadeEnd);
        int run = 0;

        if (step == 0.0)
        {
            run = numSteps - done; // the increment rounds away: the phase never moves
        }
        else if (step > 0.0)
        {
            // Steps that certainly start and end inside the binade; two to
            // spare for the rounding of this estimate.
            const double room = (binadeEnd - phase) / step - 2.0;
            run = room > 0.0 ? static_cast<int> (std::min (room, static_cast<double> (numSteps - done))) : 0;
        }

        if (run > 0)
        {
            if (phasesAfter != nullptr)
                for (int j = 0; j < run; ++j)
                    phasesAfter[done + j] = phase + static_cast<double> (j + 1) * step;

            phase += static_cast<double> (run) * step;
            done += run;
            continue;
        }

        double next = phase + increment;

        if (next >= 1.0)
            next -= 1.0;

        phase = next;

        if (phasesAfter != nullptr)
            phasesAfter[done] = phase;

        ++done;
    }
}
} // namespace vyr
