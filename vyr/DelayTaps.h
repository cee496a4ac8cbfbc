#pragma once

namespace vyr
{
// A run of interpolated taps from a circular line of n samples: sample i of
// the run goes to slot (firstWrite + i) mod n, and tap i sits delays[i]
// samples (clamped to 1 .. n - 2) behind that slot, linearly interpolated
// between the two neighbouring slots. It reads the line as it stands, so the
// caller decides which of the run's samples are in it yet. Many taps per step
// with the vector instructions chosen when the plug-in loaded, computed alike
// wherever a tap falls in a run; numSamples is below n.
void CallReadBehind (const float* line, int n, int firstWrite, const float* delays, float* taps,
                     int numSamples) noexcept;
} // namespace vyr
