#include "PolyBlepOsc.h"

#include <cmath>

namespace vyr::syn
{
double PolyBlepOsc::blepResidual (double t, double dt) noexcept
{
    // Strict comparisons: at t == dt the step is already past.
    if (t < dt)
    {
        const double x = t / dt;
        return x + x - x * x - 1.0;
    }

    if (t > 1.0 - dt)
    {
        const double x = (t - 1.0) / dt;
        return x * x + x + x + 1.0;
    }

    return 0.0;
}

float PolyBlepOsc::next() noexcept
{
    const double t = phase;
    const double dt = increment;
    double value;

    switch (shape)
    {
        case saw:
            value = (2.0 * t - 1.0) - blepResidual (t, dt);
            break;

        case pulse:
        {
            const double w = pulseWidth;
            const double naive = t < w ? 1.0 : -1.0;
            double t2 = t + 1.0 - w;

            if (t2 >= 1.0)
                t2 -= 1.0;

            // The residual at t smooths the rising edge at the cycle start, the
            // one at t2 the falling edge at w; the last term removes the DC of
            // an asymmetric pulse.
            value = naive + blepResidual (t, dt) - blepResidual (t2, dt) - (2.0 * w - 1.0);
            break;
        }

        case triangle:
            value = 1.0 - 4.0 * std::abs (t - 0.5);
            break;

        case sine:
        default:
            value = std::sin (6.283185307179586 * t);
            break;
    }

    double advanced = t + dt;

    if (advanced >= 1.0)
        advanced -= 1.0;

    // Only an increment of a whole cycle or more (a note above the sample
    // rate, which low host rates allow) needs more than one subtraction;
    // without it the phase would climb without bound.
    if (advanced >= 1.0)
        advanced -= std::floor (advanced);

    phase = advanced;
    return static_cast<float> (value);
}
} // namespace vyr::syn
