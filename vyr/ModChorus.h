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

    int getLineLength() const noexcept { return static_cast<int> (lineL.size()); }
    double getLfoPhase() const noexcept { return lfo.getPhase(); }
    double getLfoIncrement() const noexcept { return lfo.getIncrement(); }

    // The sweep for a given LFO phase: 0..1, as the delay computation uses it.
    static float lfoValue (double phase) noexcept;
    // Delay in samples for a sweep value and a depth, as process() reads the
    // lines; without a depth, at the depth the glide has reached.
    float delayInSamples (float sweep, float depthMs) const noexcept;
    float delayInSamples (float sweep) const noexcept { return delayInSamples (sweep, depth.getCurrent()); }
    float getCurrentDepthMs() const noexcept { return depth.getCurrent(); }

private:
    static constexpr int chunkSize = 256;

    struct Channel
    {
        std::vector<float>& line;
        int& writeIndex;
        float& lastWet;
        int& zeroRun;
    };

    void processChannel (Channel c, float* io, const float* delays, int numSamples, float deepestMs) noexcept;
    bool processChannelWrittenFirst (Channel c, float* io, const float* delays, int numSamples) noexcept;
    void processChannelSampleBySample (Channel c, float* io, const float* delays, int numSamples) noexcept;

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
    std::array<float, chunkSize> delaysL {}, delaysR {}, wets {}, depths {};
};
} // namespace vyr
