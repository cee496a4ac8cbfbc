#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class StringVoice;

// The framework's synthesiser (voice allocation, stealing, MIDI handling),
// except that its string voices are rendered side by side: one pass over the
// samples steps every sounding voice at once with vector instructions instead
// of running each voice's filter on its own.
class StringSynth : public juce::Synthesiser
{
public:
    // MIDI note numbers are seven bits; a malformed stream can carry larger
    // ones, which are not notes and must not take voices.
    void handleMidiEvent (const juce::MidiMessage& message) override;

protected:
    void renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

private:
    // With every event on its own sample the voices are rendered once per
    // event, so each voice's type test is done once and remembered.
    StringVoice* asStringVoice (int index, juce::SynthesiserVoice* voice) noexcept;

    static constexpr int rememberedVoices = 16;
    juce::SynthesiserVoice* castFrom[rememberedVoices] {};
    StringVoice* castTo[rememberedVoices] {};
};
