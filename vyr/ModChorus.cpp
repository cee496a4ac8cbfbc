#include "ModChorus.h"

#include <algorithm>
#include <cmath>

namespace vyr
{
void ModChorus::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    baseDelayMs = 7.0;

    // 22 ms of line: the longest sweep the processor asks for is 18 ms, and
    // the extra samples keep the interpolation neighbour inside the line.
    const auto length = static_cast<size_t> (0.022 * sampleRate) + 4;
    lineL.assign (length, 0.0f);
    writeL = 0;
    lineR.assign (length, 0.0f);
    writeR = 0;
    lfoSampleRate = sampleRate;
    lfoPhase = 0.0;
    lastWetL = 0.0f;
    lastWetR = 0.0f;
}

float ModChorus::lfoValue (double phase) noexcept
{
    const auto s = static_cast<float> (std::sin (6.283185307179586 * phase));
    return 0.5f * s + 0.5f;
}

float ModChorus::delayInSamples (float lfo) const noexcept
{
    return static_cast<float> ((static_cast<double> (lfo * depthMs) + baseDelayMs) * 0.001 * sampleRate);
}

float ModChorus::readLine (const std::vector<float>& line, int writeIndex, float delay) noexcept
{
    const auto n = static_cast<int> (line.size());
    const float clamped = std::min (static_cast<float> (n - 2), std::max (1.0f, delay));

    // Position `clamped` samples behind the sample just written.
    float r = static_cast<float> (writeIndex) - 1.0f - clamped;

    while (r < 0.0f)
        r += static_cast<float> (n);

    const int i0 = static_cast<int> (r);
    const float f = r - static_cast<float> (i0);
    const int i1 = (i0 + 1) % n;
    return (1.0f - f) * line[static_cast<size_t> (i0)] + f * line[static_cast<size_t> (i1)];
}

void ModChorus::process (float* left, float* right, int numSamples) noexcept
{
    const auto n = static_cast<int> (lineL.size());

    if (n < 3)
        return; // not prepared: there is no line to delay through

    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = left[i];
        const float xR = right[i];

        double next = lfoPhase + lfoIncrement;

        if (next >= 1.0)
            next -= 1.0;

        // The right sweep is taken from the already advanced phase, so it
        // leads by a quarter cycle plus one increment.
        double q = next + 0.25;

        if (q >= 1.0)
            q -= 1.0;

        const float dL = delayInSamples (lfoValue (lfoPhase));
        const float dR = delayInSamples (lfoValue (q));

        lineL[static_cast<size_t> (writeL)] = xL + feedback * lastWetL;
        writeL = (writeL + 1) % n;
        lineR[static_cast<size_t> (writeR)] = xR + feedback * lastWetR;
        writeR = (writeR + 1) % n;

        const float wetL = readLine (lineL, writeL, dL);
        const float wetR = readLine (lineR, writeR, dR);
        lastWetL = wetL;
        lastWetR = wetR;

        left[i] = xL * (1.0f - mix) + wetL * mix;
        right[i] = xR * (1.0f - mix) + wetR * mix;

        lfoPhase = next;
    }
}
} // namespace vyr
