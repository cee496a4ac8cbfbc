#include "StringSynth.h"

#include "StringVoice.h"

void StringSynth::handleMidiEvent (const juce::MidiMessage& message)
{
    if (message.isNoteOnOrOff() && message.getNoteNumber() > 127)
        return;

    juce::Synthesiser::handleMidiEvent (message);
}

void StringSynth::renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples)
{
    const int numChannels = outputAudio.getNumChannels();
    float silentOutput[StringVoice::laneChunk] {};

    for (int start = startSample; start < startSample + numSamples; start += StringVoice::laneChunk)
    {
        const int n = juce::jmin (StringVoice::laneChunk, startSample + numSamples - start);
        vyr::simd::VoiceLanes lanes;
        StringVoice* inLane[vyr::simd::VoiceLanes::maxLanes] {};

        for (auto* voice : voices)
        {
            if (auto* stringVoice = dynamic_cast<StringVoice*> (voice))
            {
                if (lanes.count < vyr::simd::VoiceLanes::maxLanes)
                {
                    const int lane = lanes.count;
                    if (stringVoice->joinLanes (lanes, n))
                        inLane[lane] = stringVoice;
                    continue;
                }
            }

            // Anything else renders itself, as in the framework.
            voice->renderNextBlock (outputAudio, start, n);
        }

        if (lanes.count == 0)
            continue;

        float* left = numChannels > 0 ? outputAudio.getWritePointer (0, start) : silentOutput;
        float* right = numChannels > 1 ? outputAudio.getWritePointer (1, start) : nullptr;
        vyr::simd::renderVoiceLanes (lanes, left, right, n);

        for (int lane = 0; lane < lanes.count; ++lane)
            inLane[lane]->leaveLanes (lanes, lane);
    }
}
