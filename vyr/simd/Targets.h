#pragma once

namespace vyr::simd
{
// Settles which instruction set the vector kernels use: the best one the
// processor offers among those the build compiled. Runs when the plug-in is
// loaded and again from prepareToPlay (it is cheap and idempotent), so the
// audio thread never makes the choice on its first call.
void chooseBestTarget() noexcept;

// The instruction set the kernels run with, e.g. "AVX2", for benchmarks and
// test reports.
const char* currentTargetName() noexcept;
} // namespace vyr::simd
