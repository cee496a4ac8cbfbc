#include "vyr/simd/BlockMath.h"
#include "support/VectorTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace simd = vyr::simd;

namespace
{
// Arguments from tiny to past the point where cosh overflows, both signs,
// spaced logarithmically so every binade of the log's input is visited.
std::vector<double> logCoshArguments()
{
    std::vector<double> v { 0.0, -0.0, 1.0e-300, 0.5, 1.0, 0.8813735870195430, 699.0, 699.999, 700.0, 710.0, 1.0e6 };

    for (double exponent = -9.0; exponent < 3.0; exponent += 0.00731)
    {
        v.push_back (std::pow (10.0, exponent));
        v.push_back (-std::pow (10.0, exponent));
    }

    return v;
}

double unitInLastPlace (double x)
{
    return std::nextafter (x, std::numeric_limits<double>::infinity()) - x;
}
} // namespace

TEST (BlockMath, LogCoshIsWithinAFewUnitsInTheLastPlaceOnEveryTarget)
{
    vyr::test::forEachVectorTarget (
        [] (auto&&)
        {
            const auto v = logCoshArguments();
            std::vector<double> out (v.size());
            simd::logCosh (v.data(), out.data(), (int) v.size());

            for (size_t i = 0; i < v.size(); ++i)
            {
                // Extended precision as the truth; ln cosh v = |v| - ln 2 + ln(1 + e^-2|v|).
                const long double a = std::fabs ((long double) v[i]);
                const long double truth = a + std::log1p (std::exp (-2.0L * a)) - std::log (2.0L);
                const double tolerance = 4.0 * unitInLastPlace (std::max (1.0, std::abs ((double) truth)));
                EXPECT_NEAR (out[i], (double) truth, tolerance) << "v = " << v[i];
            }
        });
}

TEST (BlockMath, LogCoshOfNonFiniteArgumentsOnEveryTarget)
{
    vyr::test::forEachVectorTarget (
        [] (auto&&)
        {
            const double inf = std::numeric_limits<double>::infinity();
            const double in[] = { inf, -inf, std::numeric_limits<double>::quiet_NaN() };
            double out[3];
            simd::logCosh (in, out, 3);

            EXPECT_EQ (out[0], inf);
            EXPECT_EQ (out[1], inf);
            EXPECT_TRUE (std::isnan (out[2]));
        });
}

// A value must not depend on where it falls in a call, or a host's block
// size would change the sound.
TEST (BlockMath, ResultsDoNotDependOnHowTheInputIsSplitOnEveryTarget)
{
    vyr::test::forEachVectorTarget (
        [] (auto&&)
        {
            const auto v = logCoshArguments();
            std::vector<double> phases;
            for (size_t i = 0; i < v.size(); ++i)
                phases.push_back (std::fmod (std::abs (v[i]) * 0.37, 1.0));

            const int n = (int) v.size();
            std::vector<double> wholeLog (v.size()), wholeSin (v.size()), wholeCos (v.size());
            simd::logCosh (v.data(), wholeLog.data(), n);
            simd::sinCosTwoPi (phases.data(), wholeSin.data(), wholeCos.data(), n);

            for (int piece : { 1, 2, 3, 5, 7, 9, 64 })
            {
                std::vector<double> splitLog (v.size()), splitSin (v.size()), splitCos (v.size());

                for (int start = 0; start < n; start += piece)
                {
                    const int count = std::min (piece, n - start);
                    simd::logCosh (v.data() + start, splitLog.data() + start, count);
                    simd::sinCosTwoPi (phases.data() + start, splitSin.data() + start, splitCos.data() + start, count);
                }

                for (int i = 0; i < n; ++i)
                {
                    ASSERT_EQ (splitLog[(size_t) i], wholeLog[(size_t) i])
                        << "piece " << piece << ", v = " << v[(size_t) i];
                    ASSERT_EQ (splitSin[(size_t) i], wholeSin[(size_t) i]) << "piece " << piece;
                    ASSERT_EQ (splitCos[(size_t) i], wholeCos[(size_t) i]) << "piece " << piece;
                }
            }
        });
}

TEST (BlockMath, SineAndCosineOfPhaseAgreeWithTheLibraryOnEveryTarget)
{
    vyr::test::forEachVectorTarget (
        [] (auto&&)
        {
            for (double phase = 0.0; phase < 1.0; phase += 0.000917)
            {
                double sine, cosine;
                simd::sinCosTwoPi (&phase, &sine, &cosine, 1);
                EXPECT_NEAR (sine, std::sin (6.283185307179586 * phase), 4.0e-16) << phase;
                EXPECT_NEAR (cosine, std::cos (6.283185307179586 * phase), 4.0e-16) << phase;
            }
        });
}
