#pragma once

#include "Glide.h"
#include "Lfo.h"

#include <array>
#include <vector>

namespace vyr
{
// Stereo modulated delay: each channel reads its own circular line at a delay
// swept by one slow sine LFO, the right sweep a quarter cycle ahead of the
// left. Turns identical left and right voices into a wide, moving ensemble.
//
// prepare() sizes the lines (the only allocation); the setters are called once
// per block, process() runs in place. The depth glides to each new setting
// over 20 ms, one step per sample frame shared by both channels, so turning
// it never makes the delay jump; the first setting after prepare() is taken
// at once, as there is no earlier depth to glide from. The LFO gives its
// sweep a chunk at a time; a chunk of silence through empty lines only
// advances the LFO and the write positions.
class ModChorus
{
public:
    void prepare (double sampleRate);

    void setRate (float hz) noexcept { lfo.setRate (hz); }
    void setDepthMs (float ms) noexcept;
    void setMix (float newMix) noexcept { mix = newMix; }
    void setFeedback (float amount) noexcept { feedback = amount; }

    void process (float* left, float* right, int numSamples) noexcept;

    // Both lines hold nothing but silence: silence in gives silence out, and
    // passSilence() is all a block of it needs.
    bool isAtRest() const noexcept;

    // numSamples of silence through silent lines: only the LFO, the depth's
    // glide and the write positions move on, exactly as process() would
    // move them.
    void passSilence (int numSamples) noexcept;

private:
    static constexpr int chunkSize = 256;

    struct Channel
    {
        std::vector<float>& line;
        int& writeIndex;
        float& lastWet;
        int& zeroRun;
    };

    // One channel's chunk through its line, in runs of up to longestRun
    // samples whose taps are read together.
    void processChannel (Channel c, float* io, const float* delays, int numSamples, int longestRun) noexcept;
    // The longest such run in a chunk that starts at this LFO phase and
    // glides the depth between these two.
    int longestRun (double phaseBefore, float depthBefore, float depthAfter) const noexcept;
    float delayInSamples (float sweep, float depthMs) const noexcept;

    double sampleRate = 44100.0;
    double baseDelayMs = 7.0;
    std::vector<float> lineL;
    int writeL = 0;
    std::vector<float> lineR;
    int writeR = 0;
    Lfo lfo;
    Glide depth { 0.0f };
    bool depthSet = false;
    float mix = 0.0f;
    float feedback = 0.0f;
    float lastWetL = 0.0f, lastWetR = 0.0f;

    // How many zeros each line has taken in a row: once that reaches the line
    // length the whole line is silent.
    int zeroRunL = 0, zeroRunR = 0;

    // Scratch for one chunk, sized once so processing never allocates.
    static_assert (chunkSize <= Lfo::maxRun);
    std::array<double, chunkSize + 1> lfoSines {}, lfoCosines {};
    std::array<float, chunkSize> delaysL {}, delaysR {}, depths {};
    std::array<float, chunkSize + 1> wets {};
};
} // namespace vyr
