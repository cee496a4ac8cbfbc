#pragma once

#include <algorithm>

namespace vyr::delayline
{
// One tap: `delay` samples (clamped to 1 .. n - 2) behind the sample written
// last, where `write` is the write index as it stands after that sample went
// in, linearly interpolated between the two neighbouring slots.
inline float readTap (const float* line, int n, int write, float delay) noexcept
{
    const float d = std::min (static_cast<float> (n - 2), std::max (1.0f, delay));
    float r = static_cast<float> (write) - 1.0f - d;

    while (r < 0.0f)
        r += static_cast<float> (n);

    // A position a hair below zero wraps to exactly the line length in
    // float; that is the start of the circle, not a slot past its end.
    int i0 = static_cast<int> (r);
    const float f = r - static_cast<float> (i0);

    if (i0 >= n)
        i0 -= n;

    const int i1 = i0 + 1 == n ? 0 : i0 + 1;
    return (1.0f - f) * line[i0] + f * line[i1];
}

// Reads a run of interpolated taps from a circular line whose samples for the
// run are already written: tap i sits delays[i] samples (clamped to
// 1 .. n - 2) behind the slot that sample i was written to, where sample i
// went to slot (firstWrite + i) mod n. Linear interpolation between the two
// neighbouring slots, in float, exactly as a sample-by-sample delay computes
// it.
//
// Processors with AVX2 read eight taps per step with gathers; the arithmetic
// is the same operations in the same order, so the results are identical.
void readBehind (const float* line, int n, int firstWrite, const float* delays, float* taps, int numSamples) noexcept;
} // namespace vyr::delayline
