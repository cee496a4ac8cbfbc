// The tone filter's step, written once for any vector width: SvfLowpass runs
// it at one lane, the voice bank at as many lanes as the voices fill.
// Included once per Highway target (the -inl.h pattern), so every target
// compiles its own copy with its own instructions.
//
// The arithmetic is the voice's own, operation for operation: a multiply
// followed by an add is never fused (the sound code is built with
// -ffp-contract=off and uses no MulAdd), because one float ulp in the filter,
// amplified by the drive, would be audible to a sample-exact comparison.

#if defined(VYR_SYN_SVF_LOWPASS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VYR_SYN_SVF_LOWPASS_INL_H_
#undef VYR_SYN_SVF_LOWPASS_INL_H_
#else
#define VYR_SYN_SVF_LOWPASS_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace vyr::syn::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

template <class V> struct SvfCoefficients
{
    V a1, a2, a3;
};

template <class V> struct SvfState
{
    V ic1, ic2;
};

// One step of the trapezoidal state-variable low-pass for every lane:
//   v  = x - ic2
//   bp = a1 ic1 + a2 v
//   lp = ic2 + a2 ic1 + a3 v
//   ic1 <- 2 bp - ic1,  ic2 <- 2 lp - ic2
// 2 bp is written bp + bp, which is exactly the same number: clang 14 turns
// Highway's one-lane float multiply (_mm_mul_ss) by 2 into that addition and
// then swaps the operands of the subtraction after it, giving ic1 - 2 bp.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V SvfLowpassStep (D, V x, const SvfCoefficients<V>& c, SvfState<V>& s)
{
    const V v = hn::Sub (x, s.ic2);
    const V bp = hn::Add (hn::Mul (c.a1, s.ic1), hn::Mul (c.a2, v));
    const V lp = hn::Add (hn::Add (s.ic2, hn::Mul (c.a2, s.ic1)), hn::Mul (c.a3, v));
    s.ic1 = hn::Sub (hn::Add (bp, bp), s.ic1);
    s.ic2 = hn::Sub (hn::Add (lp, lp), s.ic2);
    return lp;
}
} // namespace vyr::syn::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
