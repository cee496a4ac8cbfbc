// Built with -mavx2 -mfma (see CMakeLists.txt) and reached only through the
// run-time dispatch in VectorMath.cpp. It deliberately uses nothing but
// intrinsics and SLEEF: an inline library function instantiated here would be
// compiled for AVX2 and could be picked by the linker for callers on older
// processors.

#include "VectorMathAvx2.h"

#if defined(__AVX2__)
#include "VectorLog.h"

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

    for (int i = 0; i < whole; i += 4)
        _mm256_storeu_pd (out + i, Sleef_coshd4_u35avx2 (_mm256_loadu_pd (v + i)));

    // A pass of its own, free of calls, so that the logs of neighbouring
    // vectors overlap in the pipeline.
    for (int i = 0; i < whole; i += 4)
    {
        const auto c = static_cast<double4> (_mm256_loadu_pd (out + i));
        _mm256_storeu_pd (out + i, static_cast<__m256d> (detail::logPositive<double4, long4> (c)));
    }

    return whole;
}

int sinTwoPi (const double* phase, double* out, int n) noexcept
{
    const __m256d twoPi = _mm256_set1_pd (6.283185307179586);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd (out + i, Sleef_sind4_u35avx2 (_mm256_mul_pd (twoPi, _mm256_loadu_pd (phase + i))));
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
int sinTwoPi (const double*, double*, int) noexcept
{
    return 0;
}
} // namespace vyr::vecmath::avx2
#endif
