// The drive's ln cosh, a block at a time with vector instructions.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vyr/LogCosh.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include "vyr/LogCosh.h"
#include "vyr/simd/VectorBlocks-inl.h"

HWY_BEFORE_NAMESPACE();
namespace vyr::HWY_NAMESPACE
{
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
} // namespace vyr::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vyr
{
HWY_EXPORT (LogCosh);

void CallLogCosh (const double* v, double* out, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (LogCosh) (v, out, n);
}
} // namespace vyr
#endif
