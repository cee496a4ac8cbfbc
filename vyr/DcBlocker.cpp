#include "DcBlocker.h"

#include "SampleChecks.h"

#include <cmath>

namespace vyr
{
namespace
{
constexpr double restThreshold = 1.0 / 1073741824.0; // 2^-30
}

double DcBlocker::poleRadiusFor (double sampleRate) noexcept
{
    return std::exp (-6.283185307179586 * cornerHz / sampleRate);
}

void DcBlocker::prepare (double sampleRate) noexcept
{
    r = poleRadiusFor (sampleRate);
    reset();
}

void DcBlocker::reset() noexcept
{
    lastInput = 0.0;
    lastFirstOutput = 0.0;
    lastOutput = 0.0;
}

bool DcBlocker::isAtRest() const noexcept
{
    return lastInput == 0.0 && lastFirstOutput == 0.0 && lastOutput == 0.0;
}

void DcBlocker::process (float* samples, int numSamples) noexcept
{
    if (isAtRest() && isSilent (samples, numSamples))
        return;

    double x1 = lastInput, y1 = lastFirstOutput, y2 = lastOutput;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = static_cast<double> (samples[i]);
        const double first = (x - x1) + r * y1;
        const double second = (first - y1) + r * y2;

        if (x == 0.0 && x1 == 0.0 && std::abs (first) < restThreshold && std::abs (second) < restThreshold)
        {
            y1 = 0.0;
            y2 = 0.0;
            samples[i] = 0.0f;
        }
        else
        {
            y1 = first;
            y2 = second;
            samples[i] = static_cast<float> (second);
        }

        x1 = x;
    }

    lastInput = x1;
    lastFirstOutput = y1;
    lastOutput = y2;
}
} // namespace vyr
