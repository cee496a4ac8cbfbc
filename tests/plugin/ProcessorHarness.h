#pragma once

#include "plugin/PluginProcessor.h"
#include "support/ProcessorSupport.h"
#include "support/ReferenceEngine.h"

#include <gtest/gtest.h>

// Drives a StringProcessor the way a host does and, alongside, the reference
// model with the same notes and the same (snapped) parameter values.
namespace vyr::test
{
// The values the audio code will read, after the framework's snapping.
inline ReferenceSettings settingsOf (StringProcessor& p)
{
    const auto v = [&p] (const char* id) { return p.apvts.getRawParameterValue (id)->load(); };
    return { v ("octave"), v ("ensemble"), v ("rate"),  v ("tone"),
             v ("attack"), v ("release"),  v ("drive"), v ("volume") };
}

struct PairedRun
{
    PairedRun (double sampleRate, int channels) : numChannels (channels)
    {
        EXPECT_TRUE (setOutputChannels (processor, channels));

        processor.prepareToPlay (sampleRate, 512);
        reference.prepare (sampleRate);
        midi.ensureSize (4096);
    }

    void noteOn (int note, int velocity, int samplePosition = 0)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), samplePosition);
    }

    void noteOff (int note, int samplePosition = 0)
    {
        midi.addEvent (juce::MidiMessage::noteOff (1, note), samplePosition);
    }

    // Renders one block through both; returns the largest difference.
    float renderBlock (int numSamples)
    {
        juce::MidiBuffer referenceMidi (midi);

        buffer.setSize (numChannels, numSamples, false, false, true);
        processor.processBlock (buffer, midi);
        midi.clear();

        expected.setSize (numChannels, numSamples, false, false, true);
        reference.process (expected, referenceMidi, numChannels, settingsOf (processor));

        float worst = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                worst = std::max (worst, std::abs (buffer.getSample (ch, i) - expected.getSample (ch, i)));

        return worst;
    }

    int numChannels;
    StringProcessor processor;
    ReferenceEngine reference;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer, expected;
};
} // namespace vyr::test
