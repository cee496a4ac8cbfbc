#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vyr::test
{
// A voice of another kind than the product's: it plays any sound and does
// nothing but what a test has it do while it renders.
struct ProbeVoice : juce::SynthesiserVoice
{
    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int, float, juce::SynthesiserSound*, int) override {}
    void stopNote (float, bool) override {}
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    using juce::SynthesiserVoice::renderNextBlock;
};
} // namespace vyr::test
