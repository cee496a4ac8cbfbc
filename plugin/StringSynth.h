#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The framework's synthesiser (voice allocation, stealing, MIDI handling),
// except that its string voices are rendered side by side: one pass over the
// samples steps every sounding voice at once with vector instructions instead
// of running each voice's filter on its own.
class StringSynth : public juce::Synthesiser
{
protected:
    void renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;
};
