// Built with -mavx2 -mfma (see CMakeLists.txt) and reached only through the
// run-time dispatch in VectorMath.cpp. It deliberately uses nothing but
// intrinsics and SLEEF: an inline library function instantiated here would be
// compiled for AVX2 and could be picked by the linker for callers on older
// processors.

#include "VectorMathAvx2.h"

#if defined(__AVX2__)
#include <immintrin.h>
#include <sleef.h>

namespace vyr::vecmath::avx2
{
int logCosh (const double* v, double* out, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd (out + i, Sleef_logd4_u35avx2 (Sleef_coshd4_u35avx2 (_mm256_loadu_pd (v + i))));
    return i;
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
