#pragma once

#include "plugin/PluginProcessor.h"
#include "support/ReferenceEngine.h"

#include <gtest/gtest.h>

// Drives a StringProcessor the way a host does and, alongside, the reference
// model with the same notes and the same (snapped) parameter values.
namespace vyr::test
{
inline void setParameter (StringProcessor& processor, const char* id, float naturalValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (naturalValue));
}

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
        if (channels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            EXPECT_TRUE (processor.setBusesLayout (mono));
        }

        processor.prepareToPlay (sampleRate, 512);
        reference.prepare (sampleRate);
        midi.ensureSize (4096);
    }

    void noteOn (int note, int velocity)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0);
        pendingOns.push_back ({ note, velocity });
    }

    void noteOff (int note)
    {
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        pendingOffs.push_back (note);
    }

    // Renders one block through both; returns the largest difference.
    float renderBlock (int numSamples)
    {
        const auto settings = settingsOf (processor);
        reference.pendingSettings = settings;

        for (int note : pendingOffs)
            reference.noteOff (note);
        for (auto [note, velocity] : pendingOns)
            reference.noteOn (note, velocity);
        pendingOffs.clear();
        pendingOns.clear();

        buffer.setSize (numChannels, numSamples, false, false, true);
        processor.processBlock (buffer, midi);
        midi.clear();

        expected.setSize (numChannels, numSamples, false, false, true);
        reference.render (expected.getArrayOfWritePointers(), numChannels, numSamples, settings);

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
    std::vector<std::pair<int, int>> pendingOns;
    std::vector<int> pendingOffs;
};
} // namespace vyr::test
