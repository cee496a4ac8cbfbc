/*
 * A Synthesiser that drops note messages numbered above 127, renders every voice through
 * renderInLanes, and reports whether any voice still makes sound.
 */
#include "StringSynth.h"

#include "RenderInLanes.h"
#include "StringVoice.h"

void StringSynth::handleMidiEvent (const juce::MidiMessage& message)
{
    if (message.isNoteOnOrOff() && message.getNoteNumber() > 127)
        return;

    juce::Synthesiser::handleMidiEvent (message);
}

bool StringSynth::hasSoundingVoice() noexcept
{
    for (int index = 0; index < voices.size(); ++index)
    {
        auto* voice = voices.getUnchecked (index);
        auto* stringVoice = StringVoice::from (*voice);

        // String voices answer with isSounding; other voices answer with isVoiceActive.
        if (stringVoice != nullptr ? stringVoice->isSounding() : voice->isVoiceActive())
            return true;
    }

    return false;
}

void StringSynth::renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples)
{
    renderInLanes (voices.begin(), voices.size(), outputAudio, startSample, numSamples);
}
