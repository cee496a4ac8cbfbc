// The oscillator's sawtooth, written once for any vector width: PolyBlepOsc
// runs it at one lane, the voice bank at as many lanes as the voices fill.
// Included once per Highway target (the -inl.h pattern), so every target
// compiles its own copy with its own instructions.
//
// The arithmetic is the voice's own, operation for operation: a multiply
// followed by an add is never fused (the sound code is built with
// -ffp-contract=off and uses no MulAdd), because one ulp anywhere in a voice,
// amplified by the drive, would be audible to a sample-exact comparison.

#if defined(VYR_SYN_POLY_BLEP_OSC_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VYR_SYN_POLY_BLEP_OSC_INL_H_
#undef VYR_SYN_POLY_BLEP_OSC_INL_H_
#else
#define VYR_SYN_POLY_BLEP_OSC_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace vyr::syn::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// The correction that removes most of a unit step's aliasing, for a step at
// phase 0: 2x - x^2 - 1 just after it, x^2 + 2x + 1 just before it, zero
// elsewhere. Strict comparisons: at t == dt the step is already past.
template <class D, class V = hn::Vec<D>> HWY_INLINE V PolyBlepResidual (D d, V t, V dt)
{
    const V one = hn::Set (d, 1.0);
    const V x1 = hn::Div (t, dt);
    const V r1 = hn::Sub (hn::Sub (hn::Add (x1, x1), hn::Mul (x1, x1)), one);
    const V x2 = hn::Div (hn::Sub (t, one), dt);
    const V r2 = hn::Add (hn::Add (hn::Add (hn::Mul (x2, x2), x2), x2), one);
    return hn::IfThenElse (hn::Lt (t, dt), r1, hn::IfThenElseZero (hn::Gt (t, hn::Sub (one, dt)), r2));
}

// Advances the phase t by dt and wraps it into [0, 1). WholeCycles is needed
// only when some increment is a whole cycle or more (a note above the sample
// rate); without it one subtraction wraps the phase, and leaving out the
// floor keeps the phase's step-to-step dependency chain short.
template <bool WholeCycles = true, class D, class V = hn::Vec<D>> HWY_INLINE void AdvancePhase (D d, V& t, V dt)
{
    const V one = hn::Set (d, 1.0);
    V advanced = hn::Add (t, dt);
    advanced = hn::IfThenElse (hn::Ge (advanced, one), hn::Sub (advanced, one), advanced);

    if constexpr (WholeCycles)
        advanced = hn::IfThenElse (hn::Ge (advanced, one), hn::Sub (advanced, hn::Floor (advanced)), advanced);

    t = advanced;
}

// One step of the PolyBLEP-corrected sawtooth for every lane: returns the
// value at the phase t, then advances t by dt.
template <bool WholeCycles = true, class D, class V = hn::Vec<D>> HWY_INLINE V PolyBlepSaw (D d, V& t, V dt)
{
    const V one = hn::Set (d, 1.0);
    V value = hn::Sub (hn::Add (t, t), one);

    // The correction is non-zero only within one increment either side of
    // the wrap, so most steps of most notes skip computing it (taking off
    // zero would change nothing).
    if (! hn::AllFalse (d, hn::Or (hn::Lt (t, dt), hn::Gt (t, hn::Sub (one, dt)))))
        value = hn::Sub (value, PolyBlepResidual (d, t, dt));

    AdvancePhase<WholeCycles> (d, t, dt);
    return value;
}
} // namespace vyr::syn::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
