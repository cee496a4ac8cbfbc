#pragma once

#include "VoiceParams.h"
#include "vyr/simd/VoiceLanes.h"
#include "vyr/syn/AttackReleaseEnvelope.h"
#include "vyr/syn/PolyBlepOsc.h"
#include "vyr/syn/SvfLowpass.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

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
class StringVoice : public juce::SynthesiserVoice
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
    // the next lane if the voice is sounding; leaveLanes() takes the lane's
    // state back and ends the note if its release finished in the chunk.
    static constexpr int laneChunk = 256;
    static_assert (laneChunk <= vyr::simd::VoiceLanes::maxSamples);
    bool joinLanes (vyr::simd::VoiceLanes& lanes, int numSamples) noexcept;
    void leaveLanes (const vyr::simd::VoiceLanes& lanes, int lane) noexcept;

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

    VoiceParams& params;
    vyr::syn::PolyBlepOsc osc1, osc2, osc3;
    vyr::syn::SvfLowpass filter;
    vyr::syn::AttackReleaseEnvelope adsr;
    float velocityGain = 1.0f;
    double frequency = 440.0;

    // This chunk's envelope values, stepped ahead of the lane kernel.
    std::array<float, laneChunk> envelopeValues {};
};
