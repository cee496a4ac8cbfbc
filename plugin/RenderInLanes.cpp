/*
 * Renders voices into the output in chunks of at most StringVoice::laneChunk samples. In each
 * chunk, every string voice that still fits joins a shared VoiceLanes; the lanes are rendered
 * together once into the first two channels, and then each joined voice leaves them. Any other
 * voice renders itself.
 */
#include "RenderInLanes.h"

#include "StringVoice.h"

#include <algorithm>
#include <iterator>

void renderInLanes (juce::SynthesiserVoice* const* voices, int numVoices, juce::AudioBuffer<float>& output,
                    int startSample, int numSamples)
{
    const int numChannels = output.getNumChannels();

    // Somewhere for the voices to go when there is no channel; cleared only
    // then, as this runs once per event.
    float silentOutput[StringVoice::laneChunk];
    if (numChannels == 0)
        std::fill (std::begin (silentOutput), std::end (silentOutput), 0.0f);

    for (int start = startSample; start < startSample + numSamples; start += StringVoice::laneChunk)
    {
        const int n = juce::jmin (StringVoice::laneChunk, startSample + numSamples - start);
        vyr::syn::VoiceLanes lanes;

        // Each joined voice and the first of its lanes.
        StringVoice* joined[vyr::syn::VoiceLanes::maxLanes] {};
        int firstLane[vyr::syn::VoiceLanes::maxLanes] {};
        int numJoined = 0;

        for (int index = 0; index < numVoices; ++index)
        {
            auto* voice = voices[index];

            if (auto* stringVoice = StringVoice::from (*voice))
            {
                // A voice joins only if its largest possible share of lanes still fits; otherwise
                // it falls through and renders on its own, so no voice is cut off partway.
                if (lanes.count + StringVoice::maxLanesPerVoice <= vyr::syn::VoiceLanes::maxLanes)
                {
                    const int first = lanes.count;
                    // A voice that takes no lanes is not recorded, so leaveLanes is called only
                    // for voices that joined. The continue still skips its own render, as it has
                    // nothing to play.
                    if (stringVoice->joinLanes (lanes, n) > 0)
                    {
                        joined[numJoined] = stringVoice;
                        firstLane[numJoined++] = first;
                    }
                    continue;
                }
            }

            // Anything else renders itself, as in the framework.
            voice->renderNextBlock (output, start, n);
        }

        if (lanes.count == 0)
            continue;

        float* left = numChannels > 0 ? output.getWritePointer (0, start) : silentOutput;
        // A null right pointer in mono tells the lane renderer there is no second channel.
        float* right = numChannels > 1 ? output.getWritePointer (1, start) : nullptr;
        vyr::syn::CallRenderVoiceLanes (lanes, left, right, n);

        // firstLane tells each voice where its lanes begin. For example, two voices that joined
        // with 2 lanes each leave from lanes 0 and 2.
        for (int j = 0; j < numJoined; ++j)
            joined[j]->leaveLanes (lanes, firstLane[j]);
    }
}
