#pragma once

#include "Glide.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vyr
{
// Biased tanh saturation with first-order antiderivative anti-aliasing. The
// bias makes the curve asymmetric (even harmonics); its own output level is
// subtracted so that silence stays silent, and the output is divided by
// tanh(gain) so the level stays roughly in place as the drive rises. The
// curve's memory starts at its rest point, so a fresh stage is silent too.
//
// The curve's antiderivative ln(cosh v) is evaluated a chunk of samples at a
// time with vectorised maths; the per-sample recurrence is left as cheap
// arithmetic.
class TanhDrive
{
public:
    static constexpr float bias = 0.3f;

    void prepare (double sampleRate) noexcept;

    void setGain (float newGain) noexcept { gain.setTarget (newGain); }
    void setMix (float newMix) noexcept { mix.setTarget (newMix); }

    // Starts gain and mix at their targets instead of ramping to them.
    void jumpToTargets() noexcept;

    // Processes every channel of the buffer in place over its whole length.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // Resting on the curve's rest point with gain and mix at their targets:
    // silence in gives exactly zero out and changes nothing, so a block of
    // silence needs no processing at all.
    bool isAtRest() const noexcept;

    float getCurrentGain() const noexcept { return gain.getCurrent(); }
    float getCurrentMix() const noexcept { return mix.getCurrent(); }

private:
    static constexpr int chunkSize = 256;

    bool isSilentAtRest (const float* samples, int slot, int numFrames) const noexcept;
    void processChannelChunk (float* samples, int slot, int numFrames, double tanhBias) noexcept;
    void processChannelChunkSampleBySample (float* samples, int slot, int numFrames, double tanhBias) noexcept;
    void processInterleaved (juce::AudioBuffer<float>& buffer, double tanhBias) noexcept;

    double sampleRate = 44100.0;
    double lastArg[2] = { 0.0, 0.0 };
    double lastAntiderivative[2] = { 0.0, 0.0 };
    Glide gain { 1.0f };
    Glide mix { 1.0f };

    // Scratch for one chunk of frames, sized once so processing never allocates.
    std::array<float, chunkSize> gains {}, mixes {}, normalisers {};
    std::array<double, chunkSize> args {}, antiderivatives {}, quotients {};
};
} // namespace vyr
