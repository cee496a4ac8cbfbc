#pragma once

namespace vyr::vecmath
{
// Block-wise double-precision maths for the audio path, accurate to a few
// units in the last place (far below anything the float output can show).
// The widest instruction set the processor offers is chosen at run time, so
// the plug-in still runs on any x86-64 machine.

// out[i] = ln(cosh(v[i])), also where cosh itself would overflow.
void logCosh (const double* v, double* out, int n) noexcept;

// sines[i] = sin(2 pi phase[i]) and cosines[i] = cos(2 pi phase[i]).
void sinCosTwoPi (const double* phase, double* sines, double* cosines, int n) noexcept;

// The instruction set in use, for benchmarks and diagnostics.
const char* instructionSetName() noexcept;
} // namespace vyr::vecmath
