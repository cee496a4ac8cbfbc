#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vyr/simd/BlockMath.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include "vyr/simd/BlockMath.h"

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace vyr::simd::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

namespace
{
// Runs `kernel` (vector in, vector index, lanes to keep) over whole vectors;
// the values that do not fill a last vector go through the same kernel in a
// zero-padded copy, so they are computed exactly as anywhere else.
template <class D, class Kernel> HWY_INLINE void forEachVector (D d, const double* in, int n, Kernel kernel)
{
    const auto width = static_cast<int> (hn::Lanes (d));
    int i = 0;

    for (; i + width <= n; i += width)
        kernel (hn::LoadU (d, in + i), i, width);

    if (i < n)
    {
        HWY_ALIGN double padded[hn::MaxLanes (d)] = {};
        std::copy (in + i, in + n, padded);
        kernel (hn::Load (d, padded), i, n - i);
    }
}

// Stores the first `count` lanes of v at out.
template <class D, class V> HWY_INLINE void storeFirst (D d, V v, double* out, int count)
{
    if (count == static_cast<int> (hn::Lanes (d)))
    {
        hn::StoreU (v, d, out);
        return;
    }

    HWY_ALIGN double lanes[hn::MaxLanes (d)];
    hn::Store (v, d, lanes);
    std::copy (lanes, lanes + count, out);
}
} // namespace

void LogCosh (const double* v, double* out, int n)
{
    const hn::ScalableTag<double> d;

    // ln cosh v = |v| - ln 2 + ln(1 + e^(-2|v|)): no overflow anywhere, and
    // one exponential instead of cosh's two. The logarithm of 1 + e^(-2|v|)
    // is taken directly rather than through log1p, saving a division: where
    // the sum rounds away low bits of a tiny e^(-2|v|), |v| dominates the
    // result by many orders of magnitude.
    forEachVector (d, v, n,
                   [&] (auto x, int i, int count)
                   {
                       const auto magnitude = hn::Abs (x);

                       // A NaN argument stays NaN through |v|; the exponential
                       // is spared it, since the one-lane target would convert
                       // it to an integer (undefined behaviour).
                       const auto exponent = hn::Mul (hn::Set (d, -2.0), magnitude);
                       const auto decay = hn::Exp (d, hn::IfThenElseZero (hn::Eq (exponent, exponent), exponent));
                       const auto result = hn::Add (hn::Sub (magnitude, hn::Set (d, 0.6931471805599453)),
                                                    hn::Log (d, hn::Add (hn::Set (d, 1.0), decay)));
                       storeFirst (d, result, out + i, count);
                   });
}

void SinCosTwoPi (const double* phase, double* sines, double* cosines, int n)
{
    const hn::ScalableTag<double> d;

    forEachVector (d, phase, n,
                   [&] (auto p, int i, int count)
                   {
                       const auto angle = hn::Mul (hn::Set (d, 6.283185307179586), p);
                       storeFirst (d, hn::Sin (d, angle), sines + i, count);
                       storeFirst (d, hn::Cos (d, angle), cosines + i, count);
                   });
}
} // namespace vyr::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vyr::simd
{
HWY_EXPORT (LogCosh);
HWY_EXPORT (SinCosTwoPi);

void logCosh (const double* v, double* out, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (LogCosh) (v, out, n);
}

void sinCosTwoPi (const double* phase, double* sines, double* cosines, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (SinCosTwoPi) (phase, sines, cosines, n);
}
} // namespace vyr::simd
#endif
