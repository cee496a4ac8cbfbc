#pragma once

#include "plugin/StringVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace vyr::test
{
// One voice in a synthesiser of its own, with its own parameter values: the
// synthesiser is what marks a voice busy and free.
struct VoiceFixture
{
    std::atomic<float> octave { 0.4f }, tone { 6000.0f }, attack { 0.01f }, release { 0.1f };
    VoiceParams params { &octave, &tone, &attack, &release };
    juce::Synthesiser synth;
    StringVoice* voice = nullptr;
    juce::MidiBuffer noMidi;

    explicit VoiceFixture (double sampleRate = 48000.0, float attackSeconds = 0.01f)
    {
        attack = attackSeconds;
        synth.addSound (new StringSound());
        voice = static_cast<StringVoice*> (synth.addVoice (new StringVoice (params)));
        synth.setCurrentPlaybackSampleRate (sampleRate);
        voice->prepare (sampleRate);
    }

    void start (int note, float velocity) { synth.noteOn (1, note, velocity); }
    void stop (bool allowTailOff) { synth.allNotesOff (1, allowTailOff); }

    void render (juce::AudioBuffer<float>& buffer, int start, int n)
    {
        synth.renderNextBlock (buffer, noMidi, start, n);
    }

    // A mono block of n samples from silence.
    std::vector<float> render (int n)
    {
        juce::AudioBuffer<float> buffer (1, n);
        buffer.clear();
        render (buffer, 0, n);
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + n };
    }

    // Renders in blocks of `block` until the voice frees itself; returns the
    // number of samples rendered, or -1 if it never did within the limit.
    int samplesUntilFree (int block, int limit)
    {
        juce::AudioBuffer<float> buffer (2, block);
        for (int rendered = 0; rendered < limit; rendered += block)
        {
            buffer.clear();
            render (buffer, 0, block);
            if (! voice->isVoiceActive())
                return rendered + block;
        }
        return -1;
    }
};
} // namespace vyr::test
