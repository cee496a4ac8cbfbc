// The drive's per-sample arithmetic a chunk at a time with vector
// instructions; the remainder of a chunk runs through the same code at one
// lane.

#undef HWY_TARGET_INCLUDE
// Naming this file lets foreach_target.h compile it again once per enabled target, each copy in
// its own HWY_NAMESPACE.
#define HWY_TARGET_INCLUDE "vyr/DriveSteps.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "vyr/DriveSteps.h"

#include <cmath>

HWY_BEFORE_NAMESPACE();
namespace vyr::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

namespace
{
// Calls step (d, j) for whole vectors of doubles from `first`, then for
// each remaining index at one lane.
template <class Step> HWY_INLINE void forEachIndex (int first, int n, Step step)
{
    // On the scalar target the width is 1, so the vector loop covers every index and the tail loop
    // never runs.
    const hn::ScalableTag<double> d;
    const hn::CappedTag<double, 1> one;
    const auto width = static_cast<int> (hn::Lanes (d));
    int j = first;

    // For example, width 4 with first 0 and n 10 steps whole vectors at 0 and 4, then 8 and 9 at
    // one lane.
    for (; j + width <= n; j += width)
        step (d, j);

    for (; j < n; ++j)
        step (one, j);
}
} // namespace

void CurveArguments (const float* x, const float* gains, double bias, double* args, int n)
{
    forEachIndex (0, n,
                  [&] (auto d, int j)
                  {
                      // A float tag with the same lane count as d loads exactly as many floats as
                      // there are doubles to widen them into.
                      const hn::Rebind<float, decltype (d)> df;
                      const auto sample = hn::PromoteTo (d, hn::LoadU (df, x + j));
                      const auto gain = hn::PromoteTo (d, hn::LoadU (df, gains + j));
                      // The product is rounded to double before the bias is added, as in the
                      // one-sample formula.
                      hn::StoreU (hn::Add (hn::Mul (sample, gain), hn::Set (d, bias)), d, args + j);
                  });
}

bool DifferenceQuotients (const double* v, const double* F, double previousV, double previousF, double smallestStep,
                          double* q, int n)
{
    // With no samples nothing is written and there is no step to be tiny; q[0] below needs n of at
    // least 1.
    if (n <= 0)
        return false;

    // The first step reaches back to the previous run's last v and F, so the quotients continue
    // across runs.
    const double firstStep = v[0] - previousV;
    q[0] = (F[0] - previousF) / firstStep;
    bool anyTiny = std::abs (firstStep) < smallestStep;

    forEachIndex (1, n,
                  [&] (auto d, int j)
                  {
                      // Index j starts at 1, so v + j - 1 and F + j - 1 never read before the
                      // arrays.
                      const auto step = hn::Sub (hn::LoadU (d, v + j), hn::LoadU (d, v + j - 1));
                      hn::StoreU (hn::Div (hn::Sub (hn::LoadU (d, F + j), hn::LoadU (d, F + j - 1)), step), d, q + j);

                      // Every quotient is still written, even across a tiny step; the returned
                      // flag is the only sign of one, and once set it stays set.
                      if (! hn::AllFalse (d, hn::Lt (hn::Abs (step), hn::Set (d, smallestStep))))
                          anyTiny = true;
                  });

    return anyTiny;
}

void ShapeSamples (float* x, const double* q, double rest, const float* normalisers, const float* mixes, int n)
{
    forEachIndex (0, n,
                  [&] (auto d, int j)
                  {
                      const hn::Rebind<float, decltype (d)> df;
                      // The rest level is subtracted in double and demoted to float before the
                      // normaliser scales it.
                      const auto wet = hn::Mul (hn::DemoteTo (df, hn::Sub (hn::LoadU (d, q + j), hn::Set (d, rest))),
                                                hn::LoadU (df, normalisers + j));
                      const auto mix = hn::LoadU (df, mixes + j);
                      // At mix 0 the output is x unchanged; at mix 1 it is only the wet value.
                      const auto dry = hn::Mul (hn::LoadU (df, x + j), hn::Sub (hn::Set (df, 1.0f), mix));
                      hn::StoreU (hn::Add (dry, hn::Mul (wet, mix)), df, x + j);
                  });
}
} // namespace vyr::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vyr
{
HWY_EXPORT (CurveArguments);
HWY_EXPORT (DifferenceQuotients);
HWY_EXPORT (ShapeSamples);

// Each of these wrappers dispatches to the copy compiled for the best target this processor
// supports.
void CallCurveArguments (const float* x, const float* gains, double bias, double* args, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (CurveArguments) (x, gains, bias, args, n);
}

bool CallDifferenceQuotients (const double* v, const double* F, double previousV, double previousF, double smallestStep,
                              double* q, int n) noexcept
{
    return HWY_DYNAMIC_DISPATCH (DifferenceQuotients) (v, F, previousV, previousF, smallestStep, q, n);
}

void CallShapeSamples (float* x, const double* q, double rest, const float* normalisers, const float* mixes,
                       int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (ShapeSamples) (x, q, rest, normalisers, mixes, n);
}
} // namespace vyr
#endif
