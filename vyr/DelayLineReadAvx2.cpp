// Built with -mavx2 and without fused multiply-adds (see CMakeLists.txt),
// reached only through the run-time check in DelayLineRead.cpp. Only
// intrinsics appear here, so nothing compiled for AVX2 can be picked by the
// linker for callers on older processors.

#include "DelayLineReadAvx2.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace vyr::delayline::avx2
{
int readBehind (const float* line, int n, int firstWrite, const float* delays, float* taps, int numSamples) noexcept
{
    const __m256i lineLength = _mm256_set1_epi32 (n);
    const __m256i one = _mm256_set1_epi32 (1);
    const __m256 longest = _mm256_set1_ps (static_cast<float> (n - 2));
    const __m256 shortest = _mm256_set1_ps (1.0f);
    const __m256 length = _mm256_set1_ps (static_cast<float> (n));
    const __m256 zero = _mm256_setzero_ps();
    const __m256 onePointZero = _mm256_set1_ps (1.0f);

    __m256i write = _mm256_add_epi32 (_mm256_set1_epi32 (firstWrite + 1), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));

    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
    {
        // write >= n  <=>  write > n - 1; the indices never exceed 2n.
        const __m256i wrapped = _mm256_cmpgt_epi32 (write, _mm256_sub_epi32 (lineLength, one));
        const __m256i w = _mm256_sub_epi32 (write, _mm256_and_si256 (wrapped, lineLength));

        // Operand order as std::min / std::max, so a NaN delay clamps alike.
        const __m256 d = _mm256_min_ps (_mm256_max_ps (_mm256_loadu_ps (delays + i), shortest), longest);
        __m256 r = _mm256_sub_ps (_mm256_sub_ps (_mm256_cvtepi32_ps (w), onePointZero), d);

        // r is never below -(n - 1), so one turn of the circle is enough.
        r = _mm256_add_ps (r, _mm256_and_ps (_mm256_cmp_ps (r, zero, _CMP_LT_OQ), length));

        __m256i i0 = _mm256_cvttps_epi32 (r);
        const __m256 f = _mm256_sub_ps (r, _mm256_cvtepi32_ps (i0));
        i0 = _mm256_sub_epi32 (
            i0, _mm256_and_si256 (_mm256_cmpgt_epi32 (i0, _mm256_sub_epi32 (lineLength, one)), lineLength));
        __m256i i1 = _mm256_add_epi32 (i0, one);
        i1 = _mm256_andnot_si256 (_mm256_cmpeq_epi32 (i1, lineLength), i1);

        const __m256 a = _mm256_i32gather_ps (line, i0, 4);
        const __m256 b = _mm256_i32gather_ps (line, i1, 4);
        const __m256 tap = _mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (onePointZero, f), a), _mm256_mul_ps (f, b));
        _mm256_storeu_ps (taps + i, tap);

        write = _mm256_add_epi32 (write, _mm256_set1_epi32 (8));
    }

    return i;
}
} // namespace vyr::delayline::avx2
#else
namespace vyr::delayline::avx2
{
int readBehind (const float*, int, int, const float*, float*, int) noexcept
{
    return 0;
}
} // namespace vyr::delayline::avx2
#endif
