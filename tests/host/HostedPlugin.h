#pragma once

#include "hosting/PluginLoader.h"
#include "support/BufferMatch.h"
#include "support/BuiltArtefacts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The built VST3 bundle, loaded from disk through JUCE's own hosting the way
// a DAW does.
namespace vyr::test
{
inline juce::File builtBundle()
{
    return builtVst3();
}

// What a host's scan of the bundle lists.
inline juce::OwnedArray<juce::PluginDescription> scanBuiltBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtBundle().getFullPathName());
    return types;
}

// The built VST3, loaded as the renderer loads it. A VST3 instance keeps its
// module loaded itself, so it may outlive the format that made it.
inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate = 48000.0, int blockSize = 512)
{
    auto loaded = vyr::hosting::loadPlugin (builtBundle(), sampleRate, blockSize);
    EXPECT_TRUE (loaded) << loaded.error;
    return std::move (loaded.instance);
}

// The hosted plug-in's parameter at a host index, as the wrapper lists it.
inline juce::AudioProcessorParameter& hostedParameter (juce::AudioPluginInstance& plugin, int index)
{
    return *plugin.getParameters()[index];
}
} // namespace vyr::test
