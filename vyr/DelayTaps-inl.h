// Interpolated taps from a circular delay line, written once for any vector
// width: a run of taps goes through it at the widest width the processor
// offers and its last few at one lane, with the same results. Included once
// per Highway target (the -inl.h pattern).

#if defined(VYR_DELAY_TAPS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VYR_DELAY_TAPS_INL_H_
#undef VYR_DELAY_TAPS_INL_H_
#else
#define VYR_DELAY_TAPS_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace vyr::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Taps `delay` samples (clamped to 1 .. n - 2) behind the sample written
// last, where `write` is the write index in [0, n) as it stands after that
// sample went in, linearly interpolated between the two neighbouring slots.
template <class DF, class VF = hn::Vec<DF>, class VI = hn::Vec<hn::RebindToSigned<DF>>>
HWY_INLINE VF ReadTaps (DF df, const float* line, int n, VI write, VF delay)
{
    const hn::RebindToSigned<DF> di;
    const VF one = hn::Set (df, 1.0f);
    const VF longest = hn::Set (df, static_cast<float> (n - 2));
    const VF length = hn::Set (df, static_cast<float> (n));
    const VI lineLength = hn::Set (di, n);

    // Compared as std::max (1, delay) and std::min (n - 2, ...) do, so a NaN
    // delay reads one sample behind on every target.
    VF d = hn::IfThenElse (hn::Lt (one, delay), delay, one);
    d = hn::IfThenElse (hn::Lt (d, longest), d, longest);

    // Never below -(n - 1), so one turn of the circle is enough.
    VF r = hn::Sub (hn::Sub (hn::ConvertTo (df, write), one), d);
    r = hn::IfThenElse (hn::Lt (r, hn::Zero (df)), hn::Add (r, length), r);

    // A position a hair below zero wraps to exactly the line length in
    // float; that is the start of the circle, not a slot past its end.
    VI i0 = hn::ConvertTo (di, r);
    const VF f = hn::Sub (r, hn::ConvertTo (df, i0));
    i0 = hn::IfThenElse (hn::Lt (i0, lineLength), i0, hn::Sub (i0, lineLength));
    VI i1 = hn::Add (i0, hn::Set (di, 1));
    i1 = hn::IfThenElseZero (hn::Lt (i1, lineLength), i1);

    const VF a = hn::GatherIndex (df, line, i0);
    const VF b = hn::GatherIndex (df, line, i1);
    return hn::Add (hn::Mul (hn::Sub (one, f), a), hn::Mul (f, b));
}
} // namespace vyr::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
