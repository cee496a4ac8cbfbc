#include "TanhDrive.h"

#include <cmath>

namespace vyr
{
void TanhDrive::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    gain.reset (sampleRate, 0.02);
    mix.reset (sampleRate, 0.02);

    for (int slot = 0; slot < 2; ++slot)
    {
        lastArg[slot] = 0.0;
        lastAntiderivative[slot] = 0.0;
    }
}

double TanhDrive::logCosh (double v) noexcept
{
    // cosh overflows just above 710; beyond a safe margin use the identity
    // ln cosh v = |v| + ln(1 + e^(-2|v|)) - ln 2, equal to it there to the
    // last bit that matters.
    const double a = std::abs (v);

    if (a < 700.0)
        return std::log (std::cosh (v));

    return a + std::log1p (std::exp (-2.0 * a)) - 0.6931471805599453;
}

void TanhDrive::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels == 0 || numSamples == 0)
        return;

    const double b = static_cast<double> (bias);
    // Silence is exact only if this equals the tanh the midpoint branch
    // computes at run time; the volatile read keeps the compiler from folding
    // it to a correctly rounded constant that can differ in the last bit.
    volatile double biasForTanh = b;
    const double tanhBias = std::tanh (biasForTanh);
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int j = 0; j < numSamples; ++j)
    {
        const float g = gain.getNextValue();
        const float m = mix.getNextValue();
        const auto normaliser = static_cast<float> (1.0 / std::tanh (static_cast<double> (g)));

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const int slot = ch < 1 ? 0 : 1;
            float& sample = channels[ch][j];
            const float x = sample;

            // A non-finite sample is dropped to silence and leaves the curve's
            // history alone, so one bad value cannot poison every later one.
            if (!std::isfinite (x))
            {
                sample = 0.0f;
                continue;
            }

            const double pv = lastArg[slot];
            const double pF = lastAntiderivative[slot];
            const double v = static_cast<double> (x) * static_cast<double> (g) + b;
            const double F = logCosh (v);

            // ADAA: the mean of tanh over the step, i.e. the antiderivative's
            // difference quotient; fall back to the midpoint where the
            // quotient would divide by (almost) nothing.
            const double y = std::abs (v - pv) < 1e-6 ? std::tanh ((pv + v) * 0.5) : (F - pF) / (v - pv);

            const float w = static_cast<float> (y - tanhBias) * normaliser;
            sample = x * (1.0f - m) + w * m;

            lastArg[slot] = v;
            lastAntiderivative[slot] = F;
        }
    }
}
} // namespace vyr
