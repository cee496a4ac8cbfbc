#include "vyr/PhaseSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
void stepOneByOne (double& phase, double increment, double* phasesAfter, int numSteps)
{
    for (int i = 0; i < numSteps; ++i)
    {
        double next = phase + increment;

        if (next >= 1.0)
            next -= 1.0;

        phase = next;
        phasesAfter[i] = phase;
    }
}
} // namespace

// Every phase must come out exactly as stepping one at a time gives it, over
// many wraps, from every kind of start and for every kind of increment,
// including ties that round one way or the other depending on the phase.
TEST (PhaseSteps, MatchesSteppingOneAtATimeExactly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    const double increments[] = {
        0.8 / 48000.0,
        (double) 0.8f / 44100.0,
        8.0 / 8000.0,
        0.1 / 384000.0,
        4.0 / 22050.0,
        1.0e-20,
        0.25,
        0.5,
        0.7,
        0.999,
        1.0,
        1.5,
        -0.001,
        0.0,
        nan,
        inf,
        // Half a spacing of the [0.5, 1) binade plus whole ones: a tie there.
        0x1p-54 + 0x1p-40,
        0x1p-54,
        0x1p-55,
        // Spacing-and-a-half of the [0.25, 0.5) binade: ties, rounding to even.
        3.0 * 0x1p-55,
    };
    const double starts[] = { 0.0, 1.0e-310, 1.0e-7, 0.3, 0.5, 0.75 - 1.0e-12, 0.999999, std::nextafter (1.0, 0.0) };

    for (double increment : increments)
    {
        for (double start : starts)
        {
            for (int blockSize : { 1, 3, 512, 4096 })
            {
                SCOPED_TRACE (testing::Message()
                              << "increment " << increment << ", start " << start << ", blocks of " << blockSize);
                double fast = start, slow = start;
                std::vector<double> fastPhases ((size_t) blockSize), slowPhases ((size_t) blockSize);

                for (int done = 0; done < 20000; done += blockSize)
                {
                    vyr::stepPhase (fast, increment, fastPhases.data(), blockSize);
                    stepOneByOne (slow, increment, slowPhases.data(), blockSize);

                    for (int i = 0; i < blockSize; ++i)
                        if (! (std::isnan (slowPhases[(size_t) i]) && std::isnan (fastPhases[(size_t) i])))
                            ASSERT_EQ (fastPhases[(size_t) i], slowPhases[(size_t) i]) << "step " << done + i;
                }

                double skipped = start, reference = start;
                std::vector<double> scratch (20000);
                vyr::stepPhase (skipped, increment, nullptr, 20000);
                stepOneByOne (reference, increment, scratch.data(), 20000);

                if (! (std::isnan (skipped) && std::isnan (reference)))
                    ASSERT_EQ (skipped, reference);
            }
        }
    }
}
