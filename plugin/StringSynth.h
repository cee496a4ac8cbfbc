#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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

    // Whether any voice sounds: a note held or releasing, or a cut note
    // fading out. With none, and no MIDI to come, rendering adds nothing.
    bool hasSoundingVoice() noexcept;

protected:
    void renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

    // The framework's stealing rule, choice for choice, without its heap use
    // on the audio thread (StringSynthStealing.cpp).
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;
};
