#pragma once

// The AVX2 kernel of the delay-line reads, compiled in a translation unit of
// its own with AVX2 enabled and called only after a run-time check. It reads
// whole runs of eight taps and returns how many it did; the caller reads the
// rest.
namespace vyr::delayline::avx2
{
int readBehind (const float* line, int n, int firstWrite, const float* delays, float* taps, int numSamples) noexcept;
} // namespace vyr::delayline::avx2
