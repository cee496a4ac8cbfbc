#pragma once

// The AVX2 kernels of the block maths, compiled in a translation unit of
// their own with AVX2 enabled and called only after a run-time check.
// Each handles whole vectors of four and returns how many values it did;
// the caller finishes the rest.
namespace vyr::vecmath::avx2
{
int logCosh (const double* v, double* out, int n) noexcept;
int sinCosTwoPi (const double* phase, double* sines, double* cosines, int n) noexcept;
} // namespace vyr::vecmath::avx2
