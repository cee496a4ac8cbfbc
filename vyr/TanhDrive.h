#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vyr
{
// Biased tanh saturation with first-order antiderivative anti-aliasing. The
// bias makes the curve asymmetric (even harmonics); its own output level is
// subtracted so that silence stays silent, and the output is divided by
// tanh(gain) so the level stays roughly in place as the drive rises.
class TanhDrive
{
public:
    static constexpr float bias = 0.3f;

    void prepare (double sampleRate) noexcept;

    void setGain (float newGain) noexcept { gain.setTargetValue (newGain); }
    void setMix (float newMix) noexcept { mix.setTargetValue (newMix); }

    // Processes every channel of the buffer in place over its whole length.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getCurrentGain() const noexcept { return gain.getCurrentValue(); }
    float getCurrentMix() const noexcept { return mix.getCurrentValue(); }

    // ln(cosh v), also for arguments where cosh itself would overflow.
    static double logCosh (double v) noexcept;

private:
    double sampleRate = 44100.0;
    double lastArg[2] = { 0.0, 0.0 };
    double lastAntiderivative[2] = { 0.0, 0.0 };
    juce::SmoothedValue<float> gain { 1.0f };
    juce::SmoothedValue<float> mix { 1.0f };
};
} // namespace vyr
