// The DC blocker's step, written once for any number of channels side by
// side: a lone channel runs it at one lane, a stereo pair at two. Included
// once per Highway target (the -inl.h pattern).
//
// The arithmetic is the blocker's own, in double, operation for operation
// (no fused multiply-adds), so one channel or two, any target, the same bits.

#if defined(VYR_DC_BLOCKER_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VYR_DC_BLOCKER_INL_H_
#undef VYR_DC_BLOCKER_INL_H_
#else
#define VYR_DC_BLOCKER_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace vyr::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

template <class V> struct DcSections
{
    V lastInput;       // x[n-1] of the first section
    V lastFirstOutput; // y[n-1] of the first, x[n-1] of the second
    V lastOutput;      // y[n-1] of the second
};

// One sample through both sections, each y[n] = (x[n] - x[n-1]) + R y[n-1].
// With RestRule, a lane whose input has been exactly zero for two samples and
// whose sections have both decayed below `restThreshold` is put to rest at
// exactly zero; without it the caller knows no input is zero.
template <bool RestRule, class D, class V = hn::Vec<D>>
HWY_INLINE V DcBlockerStep (D d, V x, V r, V restThreshold, DcSections<V>& s)
{
    const V first = hn::Add (hn::Sub (x, s.lastInput), hn::Mul (r, s.lastFirstOutput));
    const V second = hn::Add (hn::Sub (first, s.lastFirstOutput), hn::Mul (r, s.lastOutput));
    const V lastInput = s.lastInput;
    s.lastInput = x;

    if constexpr (RestRule)
    {
        const V zero = hn::Zero (d);
        const auto silentTwice = hn::And (hn::Eq (x, zero), hn::Eq (lastInput, zero));
        const auto decayed =
            hn::And (hn::Lt (hn::Abs (first), restThreshold), hn::Lt (hn::Abs (second), restThreshold));
        const auto rests = hn::And (silentTwice, decayed);
        s.lastFirstOutput = hn::IfThenZeroElse (rests, first);
        s.lastOutput = hn::IfThenZeroElse (rests, second);
    }
    else
    {
        s.lastFirstOutput = first;
        s.lastOutput = second;
    }

    return s.lastOutput;
}
} // namespace vyr::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
