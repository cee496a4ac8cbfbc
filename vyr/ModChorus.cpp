#include "ModChorus.h"

#include "DelayTaps.h"
#include "SampleChecks.h"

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
    lfo.prepare (sampleRate);
    lastWetL = 0.0f;
    lastWetR = 0.0f;
    zeroRunL = zeroRunR = static_cast<int> (length);
    depth.prepare (sampleRate, 0.02);
    depthSet = false;
}

void ModChorus::setDepthMs (float ms) noexcept
{
    if (depthSet)
    {
        depth.setTarget (ms);
        return;
    }

    depth.jumpTo (ms);
    depthSet = true;
}

namespace
{
float sweepFromSine (double sine) noexcept
{
    return 0.5f * static_cast<float> (sine) + 0.5f;
}
} // namespace

float ModChorus::lfoValue (double phase) noexcept
{
    double sine, cosine;
    CallSinCosTwoPi (&phase, &sine, &cosine, 1);
    return sweepFromSine (sine);
}

float ModChorus::delayInSamples (float sweep, float depthMs) const noexcept
{
    return static_cast<float> ((static_cast<double> (sweep * depthMs) + baseDelayMs) * 0.001 * sampleRate);
}

void ModChorus::process (float* left, float* right, int numSamples) noexcept
{
    const auto n = static_cast<int> (lineL.size());

    if (n < 3)
        return; // not prepared: there is no line to delay through

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int frames = std::min (chunkSize, numSamples - start);
        float* l = left + start;
        float* r = right + start;

        // Silence into silent lines gives silence out and leaves the lines
        // silent: only the LFO and the write positions move on.
        if (isAtRest() && isSilent (l, frames) && isSilent (r, frames))
        {
            passSilence (frames);
            continue;
        }

        // The left sweep reads the phase before each step, the right one a
        // quarter cycle ahead of the phase after it: sin(2 pi (p + 1/4)) is
        // cos(2 pi p), so the phases before and after every step, one
        // sine-and-cosine pass over them, give both sweeps.
        lfo.run (frames, lfoSines.data(), lfoCosines.data());

        // Each frame takes one step of the depth's glide, shared by both
        // delays. The glide is a straight line, so the deepest point of the
        // chunk is at one of its ends.
        const float depthBefore = depth.getCurrent();
        depth.next (depths.data(), frames);

        const float deepest = std::max (depthBefore, depths[(size_t) frames - 1]);

        for (int i = 0; i < frames; ++i)
        {
            const float sweepL = sweepFromSine (lfoSines[(size_t) i]);
            const float sweepR = sweepFromSine (lfoCosines[(size_t) i + 1]);
            delaysL[(size_t) i] = delayInSamples (sweepL, depths[(size_t) i]);
            delaysR[(size_t) i] = delayInSamples (sweepR, depths[(size_t) i]);
        }

        processChannel ({ lineL, writeL, lastWetL, zeroRunL }, l, delaysL.data(), frames, deepest);
        processChannel ({ lineR, writeR, lastWetR, zeroRunR }, r, delaysR.data(), frames, deepest);
    }
}

bool ModChorus::isAtRest() const noexcept
{
    const auto n = static_cast<int> (lineL.size());
    return zeroRunL >= n && zeroRunR >= n;
}

void ModChorus::passSilence (int numSamples) noexcept
{
    const auto n = static_cast<int> (lineL.size());

    if (n < 3)
        return; // not prepared, as in process()

    lfo.advance (numSamples);

    // The glide moves on as if every frame had been processed.
    depth.skip (numSamples);

    writeL = (writeL + numSamples) % n;
    writeR = (writeR + numSamples) % n;
    lastWetL = lastWetR = 0.0f;
}

void ModChorus::processChannel (Channel c, float* io, const float* delays, int numSamples, float deepestMs) noexcept
{
    const auto n = static_cast<int> (c.line.size());

    // Without feedback a line holds the plain input, so a run of samples can
    // be written first and read afterwards, as long as none of the slots the
    // run overwrites is one a sample of the run still reads as old. The
    // reads reach at most a sample or two past the longest delay.
    const float longest = static_cast<float> (n - 2);
    const float reach =
        std::min (longest, std::max ({ 1.0f, delayInSamples (0.0f, deepestMs), delayInSamples (1.0f, deepestMs) }));
    const int span = n - 3 - static_cast<int> (reach);

    if (feedback != 0.0f || span < 16)
    {
        processChannelSampleBySample (c, io, delays, numSamples);
        return;
    }

    for (int start = 0; start < numSamples; start += span)
    {
        const int frames = std::min (span, numSamples - start);

        if (! processChannelWrittenFirst (c, io + start, delays + start, frames))
            processChannelSampleBySample (c, io + start, delays + start, frames);
    }
}

bool ModChorus::processChannelWrittenFirst (Channel c, float* io, const float* delays, int numSamples) noexcept
{
    // Step by step, a non-finite wet sample would be fed back as NaN even at
    // zero feedback; that case is left to the sample-by-sample loop.
    if (! std::isfinite (c.lastWet))
        return false;

    const auto n = static_cast<int> (c.line.size());
    float* line = c.line.data();
    const int firstWrite = c.writeIndex;

    const int beforeWrap = std::min (numSamples, n - firstWrite);
    std::copy (io, io + beforeWrap, line + firstWrite);
    std::copy (io + beforeWrap, io + numSamples, line);

    CallReadBehind (line, n, firstWrite, delays, wets.data(), numSamples);
    const bool allFinite = isFinite (wets.data(), numSamples);

    if (! allFinite)
        return false; // the slots written above are written again, in order

    int lastNonZero = numSamples - 1;
    while (lastNonZero >= 0 && io[lastNonZero] == 0.0f)
        --lastNonZero;

    c.zeroRun = lastNonZero < 0 ? std::min (c.zeroRun + numSamples, n) : numSamples - 1 - lastNonZero;
    c.writeIndex = (firstWrite + numSamples) % n;
    c.lastWet = wets[(size_t) numSamples - 1];

    for (int i = 0; i < numSamples; ++i)
        io[i] = io[i] * (1.0f - mix) + wets[(size_t) i] * mix;

    return true;
}

void ModChorus::processChannelSampleBySample (Channel c, float* io, const float* delays, int numSamples) noexcept
{
    const auto n = static_cast<int> (c.line.size());
    float* line = c.line.data();
    int write = c.writeIndex;
    float lastWet = c.lastWet;
    int zeroRun = c.zeroRun;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = io[i];
        const float written = x + feedback * lastWet;
        line[write] = written;
        zeroRun = written == 0.0f ? std::min (zeroRun + 1, n) : 0;

        if (++write == n)
            write = 0;

        const float wet = readOneTap (line, n, write, delays[i]);

        lastWet = wet;
        io[i] = x * (1.0f - mix) + wet * mix;
    }

    c.writeIndex = write;
    c.lastWet = lastWet;
    c.zeroRun = zeroRun;
}
} // namespace vyr
