#include "vyr/simd/BlockMath.h"
#include "support/VectorTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace simd = vyr::simd;

namespace
{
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

// A value must not depend on where it falls in a call, or a host's block
// size would change the sound.
TEST (BlockMath, ResultsDoNotDependOnHowTheInputIsSplitOnEveryTarget)
{
    vyr::test::forEachVectorTarget (
        [] (auto&&)
        {
            const auto phases = phasesToTry();
            const int n = (int) phases.size();
            std::vector<double> wholeSin (phases.size()), wholeCos (phases.size());
            simd::sinCosTwoPi (phases.data(), wholeSin.data(), wholeCos.data(), n);

            for (int piece : { 1, 2, 3, 5, 7, 9, 64 })
            {
                std::vector<double> splitSin (phases.size()), splitCos (phases.size());

                for (int start = 0; start < n; start += piece)
                {
                    const int count = std::min (piece, n - start);
                    simd::sinCosTwoPi (phases.data() + start, splitSin.data() + start, splitCos.data() + start, count);
                }

                for (int i = 0; i < n; ++i)
                {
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
