#include "PolyBlepOsc.h"

#include "PolyBlepOsc-inl.h"

#include <cmath>

namespace vyr::syn
{
namespace
{
// The sawtooth's per-lane definitions, as the voice bank runs them, at one lane.
namespace hn = hwy::HWY_NAMESPACE;
namespace units = vyr::syn::HWY_NAMESPACE;
const hn::CappedTag<double, 1> one;
} // namespace

double PolyBlepOsc::blepResidual (double t, double dt) noexcept
{
    return hn::GetLane (units::PolyBlepResidual (one, hn::Set (one, t), hn::Set (one, dt)));
}

float PolyBlepOsc::next() noexcept
{
    auto t = hn::Set (one, phase);
    const auto dt = hn::Set (one, increment);
    double value;

    switch (shape)
    {
        case saw:
            value = hn::GetLane (units::PolyBlepSaw (one, t, dt));
            phase = hn::GetLane (t);
            return static_cast<float> (value);

        case pulse:
        {
            const double w = pulseWidth;
            const double naive = phase < w ? 1.0 : -1.0;
            double t2 = phase + 1.0 - w;

            if (t2 >= 1.0)
                t2 -= 1.0;

            // The residual at t smooths the rising edge at the cycle start, the
            // one at t2 the falling edge at w; the last term removes the DC of
            // an asymmetric pulse.
            value = naive + blepResidual (phase, increment) - blepResidual (t2, increment) - (2.0 * w - 1.0);
            break;
        }

        case triangle:
            value = 1.0 - 4.0 * std::abs (phase - 0.5);
            break;

        case sine:
        default:
            value = std::sin (6.283185307179586 * phase);
            break;
    }

    units::AdvancePhase (one, t, dt);
    phase = hn::GetLane (t);
    return static_cast<float> (value);
}
} // namespace vyr::syn
