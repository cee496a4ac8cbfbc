// The four-wide kernel is instantiated below without AVX, as plain vector
// code; GCC's note that such a value is passed differently from an AVX build
// does not matter to a function that never leaves this file.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "vyr/VectorMath.h"
#include "vyr/VectorExpLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vecmath = vyr::vecmath;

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

TEST (VectorMath, LogCoshIsWithinAFewUnitsInTheLastPlace)
{
    const auto v = logCoshArguments();
    std::vector<double> out (v.size());
    vecmath::logCosh (v.data(), out.data(), (int) v.size());

    for (size_t i = 0; i < v.size(); ++i)
    {
        // Extended precision as the truth; ln cosh v = |v| - ln 2 + ln(1 + e^-2|v|).
        const long double a = std::fabs ((long double) v[i]);
        const long double truth = a + std::log1p (std::exp (-2.0L * a)) - std::log (2.0L);
        const double tolerance = 4.0 * unitInLastPlace (std::max (1.0, std::abs ((double) truth)));
        EXPECT_NEAR (out[i], (double) truth, tolerance) << "v = " << v[i];
    }
}

TEST (VectorMath, LogCoshOfNonFiniteArguments)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double in[] = { inf, -inf, std::numeric_limits<double>::quiet_NaN() };
    double out[3];
    vecmath::logCosh (in, out, 3);

    EXPECT_EQ (out[0], inf);
    EXPECT_EQ (out[1], inf);
    EXPECT_TRUE (std::isnan (out[2]));
}

// A value must not depend on where it falls in a call, or a host's block
// size would change the sound.
TEST (VectorMath, ResultsDoNotDependOnHowTheInputIsSplit)
{
    const auto v = logCoshArguments();
    std::vector<double> phases;
    for (size_t i = 0; i < v.size(); ++i)
        phases.push_back (std::fmod (std::abs (v[i]) * 0.37, 1.0));

    const int n = (int) v.size();
    std::vector<double> wholeLog (v.size()), wholeSin (v.size()), wholeCos (v.size());
    vecmath::logCosh (v.data(), wholeLog.data(), n);
    vecmath::sinCosTwoPi (phases.data(), wholeSin.data(), wholeCos.data(), n);

    for (int piece : { 1, 2, 3, 5, 7, 9, 64 })
    {
        std::vector<double> splitLog (v.size()), splitSin (v.size()), splitCos (v.size());

        for (int start = 0; start < n; start += piece)
        {
            const int count = std::min (piece, n - start);
            vecmath::logCosh (v.data() + start, splitLog.data() + start, count);
            vecmath::sinCosTwoPi (phases.data() + start, splitSin.data() + start, splitCos.data() + start, count);
        }

        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ (splitLog[(size_t) i], wholeLog[(size_t) i]) << "piece " << piece << ", v = " << v[(size_t) i];
            ASSERT_EQ (splitSin[(size_t) i], wholeSin[(size_t) i]) << "piece " << piece;
            ASSERT_EQ (splitCos[(size_t) i], wholeCos[(size_t) i]) << "piece " << piece;
        }
    }
}

TEST (VectorMath, SineAndCosineOfPhaseAgreeWithTheLibrary)
{
    for (double phase = 0.0; phase < 1.0; phase += 0.000917)
    {
        double sine, cosine;
        vecmath::sinCosTwoPi (&phase, &sine, &cosine, 1);
        EXPECT_NEAR (sine, std::sin (6.283185307179586 * phase), 4.0e-16) << phase;
        EXPECT_NEAR (cosine, std::cos (6.283185307179586 * phase), 4.0e-16) << phase;
    }
}

// The exp and log kernels at both vector widths, checked directly: the
// two-wide log serves the SSE2 fallback, which a processor with AVX2 never
// reaches.
template <typename Doubles, typename Bits, int Width> void expectKernelLogMatchesTheLibrary()
{
    for (double x = 1.0; x < 1.0e300; x *= 1.37)
    {
        Doubles in, out;
        for (int k = 0; k < Width; ++k)
            in[k] = x * (1.0 + 0.11 * k);

        out = vyr::vecmath::detail::logPositive<Doubles, Bits> (in);

        for (int k = 0; k < Width; ++k)
        {
            const double truth = (double) std::log ((long double) in[k]);
            EXPECT_NEAR (out[k], truth, 2.0 * unitInLastPlace (std::max (1.0, std::abs (truth)))) << in[k];
        }
    }
}

template <typename Doubles, typename Bits, int Width> void expectKernelExpMatchesTheLibrary()
{
    for (double x = 0.0; x > -760.0; x -= 0.0173)
    {
        Doubles in, out;
        for (int k = 0; k < Width; ++k)
            in[k] = x * (1.0 + 0.01 * k);

        out = vyr::vecmath::detail::expNonPositive<Doubles, Bits> (in);

        for (int k = 0; k < Width; ++k)
        {
            // Below -700 the kernel stands still at e^-700.
            const double truth = (double) std::exp ((long double) std::max (in[k], -700.0));
            EXPECT_NEAR (out[k], truth, 2.0 * unitInLastPlace (truth)) << in[k];
        }
    }
}

TEST (VectorMath, ExpAndLogKernelsAtEachVectorWidth)
{
    typedef double double2 __attribute__ ((vector_size (16)));
    typedef long long long2 __attribute__ ((vector_size (16)));
    typedef double double4 __attribute__ ((vector_size (32)));
    typedef long long long4 __attribute__ ((vector_size (32)));

    expectKernelLogMatchesTheLibrary<double2, long2, 2>();
    expectKernelLogMatchesTheLibrary<double4, long4, 4>();
    expectKernelExpMatchesTheLibrary<double2, long2, 2>();
    expectKernelExpMatchesTheLibrary<double4, long4, 4>();
}
