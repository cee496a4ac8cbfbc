#pragma once

#include "VoiceParams.h"
#include "vyr/syn/AttackReleaseEnvelope.h"
#include "vyr/syn/PolyBlepOsc.h"
#include "vyr/syn/SvfLowpass.h"
#include "vyr/syn/VoiceLanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <type_traits>
#include <typeinfo>

// The one sound of the synthesiser: every note on every channel.
class StringSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// One note: three band-limited sawtooths (the pitch, a copy 0.4 % sharp and an
// octave layer) through the tone low-pass and a linear attack/release envelope,
// scaled by velocity, added identically to left and right.
//
// A note cut without its release (its voice stolen) does not stop dead, which
// would click: it fades out over 5 ms with its own oscillators and filter,
// alongside the voice's next note. The voice is free for that next note at
// once, so the synthesiser's voice allocation is unchanged.
class StringVoice final : public juce::SynthesiserVoice
{
public:
    explicit StringVoice (VoiceParams& sharedParams);
    ~StringVoice() override = default;

    void prepare (double sampleRate);

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*,
                    int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    // Rendering alongside the other voices, a chunk of at most laneChunk
    // samples at a time: joinLanes() sets the voice up for the chunk and takes
    // the next lanes, one for a fading note and then one for the current note
    // if it sounds, and returns how many it took; leaveLanes() takes the
    // lanes' state back from the first of them, and ends the note if its
    // release finished in the chunk.
    static constexpr int laneChunk = 256;
    static constexpr int maxLanesPerVoice = 2;
    static_assert (laneChunk <= vyr::syn::VoiceLanes::maxSamples);
    int joinLanes (vyr::syn::VoiceLanes& lanes, int numSamples) noexcept;
    void leaveLanes (const vyr::syn::VoiceLanes& lanes, int firstLane) noexcept;

    // The voice as a string voice, or nullptr if it is another kind. It runs for every voice
    // at every event. The class is final, so the exact type decides: for a
    // string voice the two type descriptions compared are one and the same,
    // a load and a compare, where a dynamic_cast searches the class hierarchy
    // in a library call. Nothing is remembered that a change to the
    // synthesiser's voices could leave stale.
    static StringVoice* from (juce::SynthesiserVoice& voice) noexcept
    {
        return typeid (voice) == typeid (StringVoice) ? static_cast<StringVoice*> (&voice) : nullptr;
    }

    bool isFading() const noexcept { return fade.active; }

    // A note held or releasing, or a cut note still fading out.
    bool isSounding() const noexcept { return getCurrentlyPlayingNote() >= 0 || fade.active; }

    double getFrequency() const noexcept { return frequency; }
    float getVelocityGain() const noexcept { return velocityGain; }

    // The start phases of a note's three oscillators: random, but the same
    // every time the note is played, so a part renders identically each time.
    static std::array<double, 3> startPhasesFor (int midiNoteNumber);

    // The tone parameter as the filter takes it: at least 20 Hz, at most 0.49
    // of the sample rate so the prewarped filter stays stable.
    static float limitCutoff (float tone, double sampleRate) noexcept;

private:
    void applyEnvelopeParameters() noexcept;
    void setOscillatorFrequencies (std::array<vyr::syn::PolyBlepOsc, 3>& oscillators, double fundamental) noexcept;
    int takeLane (vyr::syn::VoiceLanes& lanes, const std::array<vyr::syn::PolyBlepOsc, 3>& laneOscillators, float ic1,
                  float ic2, float gain) const noexcept;

    VoiceParams& params;
    std::array<vyr::syn::PolyBlepOsc, 3> oscillators; // the pitch, the sharp copy, the octave layer
    vyr::syn::SvfLowpass filter;
    vyr::syn::AttackReleaseEnvelope adsr;
    float velocityGain = 1.0f;
    double frequency = 440.0;

    // The cutoff the filter's coefficients were last computed for: the tan
    // is only evaluated again when Tone moves.
    float appliedCutoff = -1.0f;

    // A note that was cut: from the level e its envelope had at the cut, the
    // k-th sample after it sounds at e (N - k) / N, with N samples in 5 ms.
    struct FadingNote
    {
        bool active = false;
        std::array<vyr::syn::PolyBlepOsc, 3> oscillators;
        float ic1 = 0.0f, ic2 = 0.0f;
        float velocityGain = 1.0f;
        float level = 0.0f;
        int rendered = 0;
    };

    FadingNote fade;
    int fadeLength = 1;
    bool fadeInLane = false, noteInLane = false;

    // This chunk's envelope values, stepped ahead of the lane kernel.
    std::array<float, laneChunk> envelopeValues {}, fadeValues {};
};

// StringVoice::from() tells a string voice by its exact type, which a subclass
// would not have.
static_assert (std::is_final_v<StringVoice>);
