// Built with -mavx2 -mfma (see CMakeLists.txt) and reached only through the
// run-time dispatch in VectorMath.cpp. It deliberately uses nothing but
// intrinsics, SLEEF and the internal-linkage kernels of VectorExpLog.h: an
// inline library function instantiated here would be compiled for AVX2 and
// could be picked by the linker for callers on older processors.

#include "VectorMathAvx2.h"

#if defined(__AVX2__)
#include "VectorExpLog.h"

#include <immintrin.h>
#include <sleef.h>

namespace vyr::vecmath::avx2
{
namespace
{
typedef double double4 __attribute__ ((vector_size (32)));
typedef long long long4 __attribute__ ((vector_size (32)));
} // namespace

int logCosh (const double* v, double* out, int n) noexcept
{
    const int whole = n / 4 * 4;
    const __m256d signBit = _mm256_set1_pd (-0.0);
    const __m256d minusTwo = _mm256_set1_pd (-2.0);

    // ln cosh v = |v| - ln 2 + ln(1 + e^(-2|v|)): no overflow anywhere, and
    // the exponential is cheaper than cosh, which needs one and a division.
    for (int i = 0; i < whole; i += 4)
    {
        const __m256d magnitude = _mm256_andnot_pd (signBit, _mm256_loadu_pd (v + i));
        const auto decay =
            detail::expNonPositive<double4, long4> (static_cast<double4> (_mm256_mul_pd (minusTwo, magnitude)));
        _mm256_storeu_pd (out + i, static_cast<__m256d> (decay));
    }

    // A pass of its own, free of calls, so that the logs of neighbouring
    // vectors overlap in the pipeline.
    for (int i = 0; i < whole; i += 4)
    {
        const auto magnitude = static_cast<double4> (_mm256_andnot_pd (signBit, _mm256_loadu_pd (v + i)));
        const auto onePlus = static_cast<double4> (_mm256_loadu_pd (out + i)) + 1.0;
        const double4 result = (magnitude - 0.6931471805599453) + detail::logPositive<double4, long4> (onePlus);
        _mm256_storeu_pd (out + i, static_cast<__m256d> (result));
    }

    return whole;
}

int sinCosTwoPi (const double* phase, double* sines, double* cosines, int n) noexcept
{
    const __m256d twoPi = _mm256_set1_pd (6.283185307179586);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const auto both = Sleef_sincosd4_u35avx2 (_mm256_mul_pd (twoPi, _mm256_loadu_pd (phase + i)));
        _mm256_storeu_pd (sines + i, both.x);
        _mm256_storeu_pd (cosines + i, both.y);
    }
    return i;
}
} // namespace vyr::vecmath::avx2
#else
namespace vyr::vecmath::avx2
{
int logCosh (const double*, double*, int) noexcept
{
    return 0;
}
int sinCosTwoPi (const double*, double*, double*, int) noexcept
{
    return 0;
}
} // namespace vyr::vecmath::avx2
#endif
