#pragma once

#include "support/BufferMatch.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Loads the built VST3 bundle from disk through JUCE's own hosting, the way a
// DAW does: scan the module, then instantiate the class it describes.
namespace vyr::test
{
inline juce::File builtBundle()
{
    return juce::File (VYR_VST3_BUNDLE);
}

inline juce::OwnedArray<juce::PluginDescription> scanBuiltBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtBundle().getFullPathName());
    return types;
}

inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate = 48000.0, int blockSize = 512)
{
    auto types = scanBuiltBundle();

    if (types.isEmpty())
    {
        ADD_FAILURE() << "no plug-in found in " << builtBundle().getFullPathName();
        return {};
    }

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    juce::String error;
    auto instance = formats.createPluginInstance (*types[0], sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

// The hosted plug-in's parameter at a host index, as the wrapper lists it.
inline juce::AudioProcessorParameter& hostedParameter (juce::AudioPluginInstance& plugin, int index)
{
    return *plugin.getParameters()[index];
}
} // namespace vyr::test
