#include "vyr/Lfo.h"
#include "support/VectorTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using vyr::CallSinCosTwoPi;
using vyr::Lfo;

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

// At a sample rate of 1 the rate is the increment itself, exactly.
Lfo lfoAt (double start, double increment)
{
    Lfo lfo;
    lfo.prepare (1.0);
    lfo.setRate (increment);
    lfo.resetPhase (start);
    return lfo;
}

bool sameOrBothNaN (double a, double b)
{
    return a == b || (std::isnan (a) && std::isnan (b));
}

// Phases across the cycle, its ends and quarters included, at irregular
// spacings so that every lane of a vector sees all kinds of value.
std::vector<double> phasesToTry()
{
    std::vector<double> phases { 0.0, 1.0e-300, 0.25, 0.5, 0.75, std::nextafter (1.0, 0.0) };

    for (double exponent = -9.0; exponent < 3.0; exponent += 0.00731)
        phases.push_back (std::fmod (std::pow (10.0, exponent) * 0.37, 1.0));

    return phases;
}
} // namespace

// Every phase must come out exactly as stepping one at a time gives it, over
// many wraps, from every kind of start and for every kind of increment,
// including ties that round one way or the other depending on the phase.
TEST (Lfo, StepsExactlyAsSteppingOneAtATime)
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
                auto lfo = lfoAt (start, increment);
                double slow = start;
                std::vector<double> fastPhases ((size_t) blockSize), slowPhases ((size_t) blockSize);

                for (int done = 0; done < 20000; done += blockSize)
                {
                    lfo.advance (blockSize, fastPhases.data());
                    stepOneByOne (slow, increment, slowPhases.data(), blockSize);

                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_TRUE (sameOrBothNaN (fastPhases[(size_t) i], slowPhases[(size_t) i]))
                            << "step " << done + i << ": " << fastPhases[(size_t) i] << " against "
                            << slowPhases[(size_t) i];

                    ASSERT_TRUE (sameOrBothNaN (lfo.getPhase(), slow)) << "after step " << done + blockSize;
                }

                // Without recording the phases on the way.
                auto skipped = lfoAt (start, increment);
                double reference = start;
                std::vector<double> scratch (20000);
                skipped.advance (20000);
                stepOneByOne (reference, increment, scratch.data(), 20000);
                ASSERT_TRUE (sameOrBothNaN (skipped.getPhase(), reference));
            }
        }
    }
}

// A run gives the wave at the phase before each step and, last, after the
// final step: a quarter cycle per step walks round the circle.
TEST (Lfo, ARunGivesTheWaveBeforeEachStepAndAfterTheLast)
{
    auto lfo = lfoAt (0.0, 0.25);
    double sines[6], cosines[6];
    lfo.run (5, sines, cosines);

    const double expectedSines[] = { 0.0, 1.0, 0.0, -1.0, 0.0, 1.0 };
    const double expectedCosines[] = { 1.0, 0.0, -1.0, 0.0, 1.0, 0.0 };

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR (sines[i], expectedSines[i], 1.0e-15) << i;
        EXPECT_NEAR (cosines[i], expectedCosines[i], 1.0e-15) << i;
    }

    EXPECT_EQ (lfo.getPhase(), 0.25);

    // The rate is in hertz at the prepared sample rate; prepare starts the
    // phase over and keeps the rate.
    Lfo slow;
    slow.prepare (48000.0);
    slow.setRate (0.8);
    EXPECT_EQ (slow.getIncrement(), 0.8 / 48000.0);
    slow.advance (100);
    slow.prepare (48000.0);
    EXPECT_EQ (slow.getPhase(), 0.0);
    EXPECT_EQ (slow.getIncrement(), 0.8 / 48000.0);
}

TEST (Lfo, SineAndCosineOfPhaseAgreeWithTheLibraryOnEveryTarget)
{
    vyr::test::forEachVectorTarget (
        [] (auto&&)
        {
            for (double phase = 0.0; phase < 1.0; phase += 0.000917)
            {
                double sine, cosine;
                CallSinCosTwoPi (&phase, &sine, &cosine, 1);
                EXPECT_NEAR (sine, std::sin (6.283185307179586 * phase), 4.0e-16) << phase;
                EXPECT_NEAR (cosine, std::cos (6.283185307179586 * phase), 4.0e-16) << phase;
            }
        });
}

// A value must not depend on where it falls in a call, or a host's block
// size would change the sound.
TEST (Lfo, SinesDoNotDependOnHowThePhasesAreSplitOnEveryTarget)
{
    vyr::test::forEachVectorTarget (
        [] (auto&&)
        {
            const auto phases = phasesToTry();
            const int n = (int) phases.size();
            std::vector<double> wholeSin (phases.size()), wholeCos (phases.size());
            CallSinCosTwoPi (phases.data(), wholeSin.data(), wholeCos.data(), n);

            for (int piece : { 1, 2, 3, 5, 7, 9, 64 })
            {
                std::vector<double> splitSin (phases.size()), splitCos (phases.size());

                for (int start = 0; start < n; start += piece)
                {
                    const int count = std::min (piece, n - start);
                    CallSinCosTwoPi (phases.data() + start, splitSin.data() + start, splitCos.data() + start, count);
                }

                for (int i = 0; i < n; ++i)
                {
                    ASSERT_EQ (splitSin[(size_t) i], wholeSin[(size_t) i]) << "piece " << piece;
                    ASSERT_EQ (splitCos[(size_t) i], wholeCos[(size_t) i]) << "piece " << piece;
                }
            }
        });
}
