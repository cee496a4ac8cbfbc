#include "VectorMath.h"
#include "CpuFeatures.h"
#include "VectorMathAvx2.h"

#include <cmath>
#include <cstddef>

#if defined(__x86_64__) || defined(_M_X64)
#include "VectorExpLog.h"

#include <immintrin.h>
#include <sleef.h>
#define VYR_VECMATH_X86 1
#else
#define VYR_VECMATH_X86 0
#endif

namespace vyr::vecmath
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// Beyond this cosh overflows; ln cosh v = |v| + ln(1 + e^(-2|v|)) - ln 2 is
// exact there to the last bit that matters.
constexpr double largeArgument = 700.0;

double logCoshScalar (double v) noexcept
{
    const double a = std::abs (v);

    if (a < largeArgument)
        return std::log (std::cosh (v));

    return a + std::log1p (std::exp (-2.0 * a)) - 0.6931471805599453;
}

#if ! VYR_VECMATH_X86
void logCoshPortable (const double* v, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = logCoshScalar (v[i]);
}

void sinCosPortable (const double* phase, double* sines, double* cosines, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        sines[i] = std::sin (twoPi * phase[i]);
        cosines[i] = std::cos (twoPi * phase[i]);
    }
}
#else
// Hands any lane the vector code cannot take (huge or non-finite arguments)
// to the scalar form. Such lanes are rare, so they are first looked for two
// at a time without a branch.
void fixUpLogCosh (const double* v, double* out, int n) noexcept
{
    const __m128d magnitudeBits = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffLL));
    const __m128d limit = _mm_set1_pd (largeArgument);
    int outside = 0, i = 0;

    for (; i + 2 <= n; i += 2)
        outside |= _mm_movemask_pd (_mm_cmpnlt_pd (_mm_and_pd (_mm_loadu_pd (v + i), magnitudeBits), limit));

    for (; i < n; ++i)
        outside |= std::abs (v[i]) < largeArgument ? 0 : 1;

    if (outside == 0)
        return;

    for (i = 0; i < n; ++i)
        if (! (std::abs (v[i]) < largeArgument))
            out[i] = logCoshScalar (v[i]);
}

typedef double double2 __attribute__ ((vector_size (16)));
typedef long long long2 __attribute__ ((vector_size (16)));

// Runs a kernel that only takes whole vectors over any count: the values
// that do not fill a last vector go through the same kernel in a padded
// copy, so every value is computed the same way wherever it falls in a
// block, and the output does not depend on how the host splits its blocks.
template <int Width, typename Kernel> void inWholeVectors (const double* in, double* out, int n, Kernel kernel) noexcept
{
    const int whole = n / Width * Width;
    kernel (in, out, whole);

    if (whole < n)
    {
        constexpr auto size = static_cast<std::size_t> (Width);
        double paddedIn[size] = {}, paddedOut[size];
        for (int i = whole; i < n; ++i)
            paddedIn[i - whole] = in[i];

        kernel (paddedIn, paddedOut, Width);

        for (int i = whole; i < n; ++i)
            out[i] = paddedOut[i - whole];
    }
}

void logCoshSse2 (const double* v, double* out, int n) noexcept
{
    inWholeVectors<2> (v, out, n,
                       [] (const double* in, double* result, int count)
                       {
                           for (int i = 0; i + 2 <= count; i += 2)
                           {
                               const auto c = static_cast<double2> (Sleef_coshd2_u35sse2 (_mm_loadu_pd (in + i)));
                               _mm_storeu_pd (result + i,
                                              static_cast<__m128d> (detail::logPositive<double2, long2> (c)));
                           }
                       });
    fixUpLogCosh (v, out, n);
}

// The same padding for the sine and cosine kernels, which give two results
// per value.
template <int Width, typename Kernel>
void inWholeVectors (const double* in, double* outA, double* outB, int n, Kernel kernel) noexcept
{
    const int whole = n / Width * Width;
    kernel (in, outA, outB, whole);

    if (whole < n)
    {
        constexpr auto size = static_cast<std::size_t> (Width);
        double paddedIn[size] = {}, paddedA[size], paddedB[size];
        for (int i = whole; i < n; ++i)
            paddedIn[i - whole] = in[i];

        kernel (paddedIn, paddedA, paddedB, Width);

        for (int i = whole; i < n; ++i)
        {
            outA[i] = paddedA[i - whole];
            outB[i] = paddedB[i - whole];
        }
    }
}

void sinCosSse2 (const double* phase, double* sines, double* cosines, int n) noexcept
{
    inWholeVectors<2> (phase, sines, cosines, n,
                       [] (const double* in, double* sinOut, double* cosOut, int count)
                       {
                           const __m128d scale = _mm_set1_pd (twoPi);
                           for (int i = 0; i + 2 <= count; i += 2)
                           {
                               const auto both = Sleef_sincosd2_u35sse2 (_mm_mul_pd (scale, _mm_loadu_pd (in + i)));
                               _mm_storeu_pd (sinOut + i, both.x);
                               _mm_storeu_pd (cosOut + i, both.y);
                           }
                       });
}

void logCoshAvx2 (const double* v, double* out, int n) noexcept
{
    inWholeVectors<4> (v, out, n,
                       [] (const double* in, double* result, int count) { avx2::logCosh (in, result, count); });
    fixUpLogCosh (v, out, n);
}

void sinCosAvx2 (const double* phase, double* sines, double* cosines, int n) noexcept
{
    inWholeVectors<4> (phase, sines, cosines, n,
                       [] (const double* in, double* sinOut, double* cosOut, int count)
                       { avx2::sinCosTwoPi (in, sinOut, cosOut, count); });
}
#endif

struct Implementation
{
    void (*logCosh) (const double*, double*, int) noexcept;
    void (*sinCosTwoPi) (const double*, double*, double*, int) noexcept;
    const char* name;
};

Implementation choose() noexcept
{
#if VYR_VECMATH_X86
    if (cpu::hasAvx2AndFma())
        return { logCoshAvx2, sinCosAvx2, "AVX2" };

    return { logCoshSse2, sinCosSse2, "SSE2" };
#else
    return { logCoshPortable, sinCosPortable, "portable" };
#endif
}

// Chosen once, when the plug-in is loaded, never on the audio thread.
const Implementation chosen = choose();
} // namespace

void logCosh (const double* v, double* out, int n) noexcept
{
    chosen.logCosh (v, out, n);
}
void sinCosTwoPi (const double* phase, double* sines, double* cosines, int n) noexcept
{
    chosen.sinCosTwoPi (phase, sines, cosines, n);
}
const char* instructionSetName() noexcept
{
    return chosen.name;
}
} // namespace vyr::vecmath
