#pragma once

namespace vyr
{
// One tap: `delay` samples (clamped to 1 .. n - 2) behind the sample written
// last, where `write` is the write index as it stands after that sample went
// in, linearly interpolated between the two neighbouring slots.
float readOneTap (const float* line, int n, int write, float delay) noexcept;

// A run of the same taps from a line whose samples for the run are already
// written: tap i sits delays[i] samples behind the slot that sample i was
// written to, where sample i went to slot (firstWrite + i) mod n. The same
// arithmetic as readOneTap, many taps per step with the vector instructions
// chosen when the plug-in loaded; numSamples is below n.
void CallReadBehind (const float* line, int n, int firstWrite, const float* delays, float* taps,
                     int numSamples) noexcept;
} // namespace vyr
