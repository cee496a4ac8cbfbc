#pragma once

#include "support/ProcessorFixture.h"
#include "support/ReferenceEngine.h"

#include <algorithm>
#include <cmath>

// A processor driven by a fixture and, alongside, the reference model given
// the same events and the same (snapped) parameter values, block by block.
namespace vyr::test
{
// The values the audio code will read, after the framework's snapping.
inline ReferenceSettings settingsOf (StringProcessor& p)
{
    const auto v = [&p] (const char* id) { return p.apvts.getRawParameterValue (id)->load(); };
    return { v ("octave"), v ("ensemble"), v ("rate"),  v ("tone"),
             v ("attack"), v ("release"),  v ("drive"), v ("volume") };
}

struct ReferenceRun
{
    ReferenceRun (double sampleRate, int channels, int blockSize = 512) :
        fixture (sampleRate, blockSize, channels), numChannels (channels)
    {
        reference.prepare (sampleRate);
        referenceMidi.ensureSize (1 << 16);
    }

    // prepareToPlay again on both, as a host does partway through.
    void prepare (double sampleRate, int blockSize)
    {
        fixture.prepare (sampleRate, blockSize);
        reference.prepare (sampleRate);
    }

    // One block through both; returns the largest difference between them.
    float renderBlock (int numSamples)
    {
        fixture.renderBlock (numSamples);

        referenceMidi.clear();
        referenceMidi.addEvents (fixture.deliveredMidi(), 0, -1, 0);
        expected.setSize (numChannels, numSamples, false, false, true);
        reference.process (expected, referenceMidi, numChannels, settingsOf (fixture.processor));

        const auto& rendered = fixture.hostBuffer();
        float worst = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                worst = std::max (worst, std::abs (rendered.getSample (ch, i) - expected.getSample (ch, i)));

        return worst;
    }

    ProcessorFixture fixture;
    ReferenceEngine reference;
    juce::AudioBuffer<float> expected;
    juce::MidiBuffer referenceMidi;
    int numChannels;
};
} // namespace vyr::test
