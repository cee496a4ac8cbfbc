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
// The curve remembers its last argument per channel slot: channel 0 has slot
// 0, and every later channel slot 1, so past two channels those run through
// the curve as one signal, interleaved frame by frame in channel order. Gain
// and mix glide over 20 ms, one step per frame shared by every channel.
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

private:
    static constexpr int chunkSize = 256;

    // One slot's run of samples through the curve, each with its gain,
    // normaliser and mix, a vector at a time.
    void run (float* samples, int slot, int n, const float* runGains, const float* runNormalisers,
              const float* runMixes, double tanhBias) noexcept;
    // numFrames frames of the channels that use the slot, from frame start.
    void runSlot (int slot, float* const* channels, int numChannels, int start, int numFrames,
                  double tanhBias) noexcept;
    // The next numFrames frames' gains, mixes and normalisers.
    void nextSettings (int numFrames) noexcept;

    double sampleRate = 44100.0;
    double lastArg[2] = { 0.0, 0.0 };
    double lastAntiderivative[2] = { 0.0, 0.0 };
    Glide gain { 1.0f };
    Glide mix { 1.0f };

    // Scratch for one chunk, sized once so processing never allocates: each
    // frame's settings, the curve's values along a run, the samples a run
    // drops, and slot 1's channels interleaved when they are more than one.
    std::array<float, chunkSize> gains {}, mixes {}, normalisers {};
    std::array<double, chunkSize> args {}, antiderivatives {}, quotients {};
    std::array<int, chunkSize> dropped {};

    struct Interleaved
    {
        std::array<float, chunkSize> samples {}, gains {}, normalisers {}, mixes {};
    };
    Interleaved shared;
};
} // namespace vyr
