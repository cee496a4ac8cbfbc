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

float DcBlocker::step (float input) noexcept
{
    const auto x = static_cast<double> (input);
    const double first = (x - lastInput) + r * lastFirstOutput;
    const double second = (first - lastFirstOutput) + r * lastOutput;
    const bool comesToRest =
        x == 0.0 && lastInput == 0.0 && std::abs (first) < restThreshold && std::abs (second) < restThreshold;
    lastInput = x;

    if (comesToRest)
    {
        lastFirstOutput = 0.0;
        lastOutput = 0.0;
        return 0.0f;
    }

    lastFirstOutput = first;
    lastOutput = second;
    return static_cast<float> (second);
}

void DcBlocker::process (float* samples, int numSamples) noexcept
{
    if (isAtRest() && isSilent (samples, numSamples))
        return;

    for (int i = 0; i < numSamples; ++i)
        samples[i] = step (samples[i]);
}

// The two recursions are one short loop bound by its chain of dependent
// operations, and how fast it runs depends on where it falls against the
// processor's 64-byte instruction fetch blocks: starting the function on one
// keeps its cost the same whatever code is linked before it.
__attribute__ ((aligned (64))) void DcBlocker::processPair (DcBlocker& left, DcBlocker& right, float* leftSamples,
                                                            float* rightSamples, int numSamples) noexcept
{
    const bool leftRests = left.isAtRest() && isSilent (leftSamples, numSamples);
    const bool rightRests = right.isAtRest() && isSilent (rightSamples, numSamples);

    if (leftRests || rightRests)
    {
        if (! leftRests)
            left.process (leftSamples, numSamples);
        if (! rightRests)
            right.process (rightSamples, numSamples);
        return;
    }

    // Local copies, so the compiler keeps both recursions in registers.
    DcBlocker a = left, b = right;

    for (int i = 0; i < numSamples; ++i)
    {
        leftSamples[i] = a.step (leftSamples[i]);
        rightSamples[i] = b.step (rightSamples[i]);
    }

    left = a;
    right = b;
}
} // namespace vyr
