#include "ModChorus.h"

#include "DelayTaps.h"
#include "SampleChecks.h"

#include <algorithm>
#include <cmath>

namespace vyr
{
// Each sample x of a channel, where p is the LFO's phase before the sample's
// step and p' the phase after it:
//
//     s   = 0.5 sin(2 pi p) + 0.5             the left sweep, 0..1
//         = 0.5 sin(2 pi (p' + 1/4)) + 0.5    the right, a quarter cycle ahead
//     d   = (s depth + 7 ms) sampleRate       the delay, in samples
//     line[w] = x + feedback lastWet          the write; w moves on
//     wet = the line d samples behind that write, linearly interpolated
//     out = x (1 - mix) + wet mix,  lastWet = wet
//
// process() works out s and d for a chunk of samples, the LFO's sines a
// vector at a time; processChannel() writes, reads and mixes each channel.
namespace
{
float sweepFromSine (double sine) noexcept
{
    return 0.5f * static_cast<float> (sine) + 0.5f;
}
} // namespace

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
        const double phaseBefore = lfo.getPhase();
        lfo.run (frames, lfoSines.data(), lfoCosines.data());

        // Each frame takes one step of the depth's glide, shared by both
        // delays.
        const float depthBefore = depth.getCurrent();
        depth.next (depths.data(), frames);

        for (int i = 0; i < frames; ++i)
        {
            const float sweepL = sweepFromSine (lfoSines[(size_t) i]);
            const float sweepR = sweepFromSine (lfoCosines[(size_t) i + 1]);
            delaysL[(size_t) i] = delayInSamples (sweepL, depths[(size_t) i]);
            delaysR[(size_t) i] = delayInSamples (sweepR, depths[(size_t) i]);
        }

        const int run = longestRun (phaseBefore, depthBefore, depths[(size_t) frames - 1]);
        processChannel ({ lineL, writeL, lastWetL, zeroRunL }, l, delaysL.data(), frames, run);
        processChannel ({ lineR, writeR, lastWetR, zeroRunR }, r, delaysR.data(), frames, run);
    }
}

void ModChorus::processChannel (Channel c, float* io, const float* delays, int numSamples, int longestRun) noexcept
{
    const auto n = static_cast<int> (c.line.size());
    float* line = c.line.data();

    for (int i = 0; i < numSamples;)
    {
        const int run = std::min (longestRun, numSamples - i);
        const int first = c.writeIndex;

        // wets[k] is the wet sample before sample k of the run, the one fed
        // back with it. Only the run's first sample is in the line when the
        // taps are read: each tap lies behind the samples of the run before
        // it, which then go in with their fed-back wets.
        wets[0] = c.lastWet;
        line[first] = io[i] + feedback * wets[0];
        CallReadBehind (line, n, first, delays + i, wets.data() + 1, run);

        const int beforeWrap = std::min (run, n - first);

        for (int k = 1; k < beforeWrap; ++k)
            line[first + k] = io[i + k] + feedback * wets[(size_t) k];

        for (int k = std::max (1, beforeWrap); k < run; ++k)
            line[first + k - n] = io[i + k] + feedback * wets[(size_t) k];

        const int next = first + run < n ? first + run : first + run - n;
        int trailingZeros = 0;

        for (int slot = next; trailingZeros < run; ++trailingZeros)
        {
            slot = slot > 0 ? slot - 1 : n - 1;

            if (line[slot] != 0.0f)
                break;
        }

        c.zeroRun = trailingZeros == run ? std::min (c.zeroRun + run, n) : trailingZeros;
        c.writeIndex = next;
        c.lastWet = wets[(size_t) run];

        for (int k = 0; k < run; ++k)
            io[i + k] = io[i + k] * (1.0f - mix) + wets[(size_t) k + 1] * mix;

        i += run;
    }
}

int ModChorus::longestRun (double phaseBefore, float depthBefore, float depthAfter) const noexcept
{
    // A run's taps are read while only its first sample is in the line, so
    // tap k must lie more than k samples behind the run's start: a run is
    // shorter than its shortest delay, with a sample to spare. The delay
    // grows with the sweep times the depth; the sweep stays within 0..1 while
    // the LFO's phase stays in [0, 1), which it does from a phase there with
    // an increment there, and the glide moves the depth in a straight line,
    // so the shortest delay of a chunk is at one of its corners.
    const double increment = lfo.getIncrement();

    if (! (phaseBefore >= 0.0 && phaseBefore < 1.0 && increment >= 0.0 && increment < 1.0))
        return 1;

    float shortest = static_cast<float> (lineL.size() - 2); // where the read clamps

    for (const float depthMs : { depthBefore, depthAfter })
    {
        for (const float sweep : { 0.0f, 1.0f })
        {
            const float delay = delayInSamples (sweep, depthMs);

            if (! (delay >= 2.0f)) // NaN too: such a delay reads as one sample
                return 1;

            shortest = std::min (shortest, delay);
        }
    }

    return std::max (1, static_cast<int> (shortest) - 1);
}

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
} // namespace vyr
