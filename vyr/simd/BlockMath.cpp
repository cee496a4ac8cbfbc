/*
 * Computes the sine and cosine of 2 pi times each phase with Highway. foreach_target includes this
 * file again for each instruction set, and each copy compiles SinCosTwoPi. The HWY_ONCE part
 * exports those copies and calls the best one the processor supports at run time.
 */
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vyr/simd/BlockMath.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include "vyr/VectorBlocks-inl.h"
#include "vyr/simd/BlockMath.h"

HWY_BEFORE_NAMESPACE();
namespace vyr::simd::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using vyr::HWY_NAMESPACE::forEachVector;
using vyr::HWY_NAMESPACE::storeFirst;

void SinCosTwoPi (const double* phase, double* sines, double* cosines, int n)
{
    const hn::ScalableTag<double> d;

    forEachVector (d, phase, n,
                   [&] (auto p, int i, int count)
                   {
                       // Phases are in cycles, so 0.25 becomes pi / 2, which gives a sine of 1 and
                       // a cosine of 0.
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
HWY_EXPORT (SinCosTwoPi);

void sinCosTwoPi (const double* phase, double* sines, double* cosines, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (SinCosTwoPi) (phase, sines, cosines, n);
}
} // namespace vyr::simd
#endif
