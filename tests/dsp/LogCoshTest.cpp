#include "vyr/LogCosh.h"
#include "support/VectorTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using vyr::CallLogCosh;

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

TEST (LogCosh, IsWithinAFewUnitsInTheLastPlaceOnEveryTarget)
{
    vyr::test::forEachVectorTarget (
        [] (auto&&)
        {
            const auto v = logCoshArguments();
            std::vector<double> out (v.size());
            CallLogCosh (v.data(), out.data(), (int) v.size());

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

TEST (LogCosh, NonFiniteArgumentsOnEveryTarget)
{
    vyr::test::forEachVectorTarget (
        [] (auto&&)
        {
            const double inf = std::numeric_limits<double>::infinity();
            const double in[] = { inf, -inf, std::numeric_limits<double>::quiet_NaN() };
            double out[3];
            CallLogCosh (in, out, 3);

            EXPECT_EQ (out[0], inf);
            EXPECT_EQ (out[1], inf);
            EXPECT_TRUE (std::isnan (out[2]));
        });
}

// A value must not depend on where it falls in a call, or a host's block
// size would change the sound.
TEST (LogCosh, ResultsDoNotDependOnHowTheInputIsSplitOnEveryTarget)
{
    vyr::test::forEachVectorTarget (
        [] (auto&&)
        {
            const auto v = logCoshArguments();
            const int n = (int) v.size();
            std::vector<double> whole (v.size());
            CallLogCosh (v.data(), whole.data(), n);

            for (int piece : { 1, 2, 3, 5, 7, 9, 64 })
            {
                std::vector<double> split (v.size());

                for (int start = 0; start < n; start += piece)
                    CallLogCosh (v.data() + start, split.data() + start, std::min (piece, n - start));

                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (split[(size_t) i], whole[(size_t) i]) << "piece " << piece << ", v = " << v[(size_t) i];
            }
        });
}
