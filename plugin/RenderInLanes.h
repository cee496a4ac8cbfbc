#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The one loop that renders string voices, for the synthesiser's voices
// together (StringSynth::renderVoices) and for a voice rendered on its own
// (StringVoice::renderNextBlock), so both play the same samples: adds
// `voices` to samples [startSample, startSample + numSamples) of `output`, a
// chunk of at most StringVoice::laneChunk samples at a time, the string
// voices side by side in lanes and any other voice (or one the lanes have no
// room left for) through its own renderNextBlock, as in the framework.
void renderInLanes (juce::SynthesiserVoice* const* voices, int numVoices, juce::AudioBuffer<float>& output,
                    int startSample, int numSamples);
