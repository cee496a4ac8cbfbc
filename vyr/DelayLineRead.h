#pragma once

namespace vyr::delayline
{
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
