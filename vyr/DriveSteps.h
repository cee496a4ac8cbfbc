#pragma once

namespace vyr
{
// The lines of the drive's formula (TanhDrive.cpp) over a run of samples,
// with the vector instructions chosen when the plug-in loaded. Each value is
// computed by the same operations as the formula for one sample (no fused
// multiply-adds), so where a sample falls in a run changes nothing.

// args[j] = x[j] * gains[j] + bias, in double: where each sample sits on the
// curve.
void CallCurveArguments (const float* x, const float* gains, double bias, double* args, int n) noexcept;

// q[j] = (F[j] - F[j - 1]) / (v[j] - v[j - 1]), the curve's mean over each
// step, where v[-1] = previousV and F[-1] = previousF. Returns whether any
// step is shorter than smallestStep, too short to divide by.
bool CallDifferenceQuotients (const double* v, const double* F, double previousV, double previousF, double smallestStep,
                              double* q, int n) noexcept;

// x[j] = x[j] * (1 - mixes[j]) + (float) (q[j] - rest) * normalisers[j] *
// mixes[j]: the curve's rest level taken off, the level restored and the dry
// signal blended in.
void CallShapeSamples (float* x, const double* q, double rest, const float* normalisers, const float* mixes,
                       int n) noexcept;
} // namespace vyr
