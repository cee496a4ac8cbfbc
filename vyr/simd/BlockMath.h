#pragma once

namespace vyr::simd
{
// Block-wise double-precision maths for the audio path, accurate to a few
// units in the last place (far below anything the float output can show).
// Every value is computed alike wherever it falls in a block, so the output
// does not depend on how a host splits its blocks.

// sines[i] = sin(2 pi phase[i]) and cosines[i] = cos(2 pi phase[i]).
void sinCosTwoPi (const double* phase, double* sines, double* cosines, int n) noexcept;
} // namespace vyr::simd
