#pragma once

namespace vyr
{
// Advances a wrapping phase by numSteps steps of
//
//     next = phase + increment;  if (next >= 1) next -= 1;  phase = next;
//
// with exactly the results that loop gives, bit for bit, but without making
// every step wait for the one before. Inside one binade (a range [2^k, 2^(k+1))
// where all doubles are evenly spaced) adding the increment always rounds to
// adding the same multiple of that spacing, so a whole run of steps is
// phase + j * thatMultiple, computed independently for each j. Steps near a
// binade's end, the wrap, and anything unusual are taken one by one as above.
//
// phasesAfter, if not null, receives the phase after each step.
void stepPhase (double& phase, double increment, double* phasesAfter, int numSteps) noexcept;
} // namespace vyr
