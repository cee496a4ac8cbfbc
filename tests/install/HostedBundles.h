#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>

// Loads a bundle from disk through the framework's own hosting, as a DAW
// does: scan it, then instantiate the class it describes.
namespace vyr::install
{
struct HostedBundle
{
    // The format outlives the instance: an LV2 instance refers to the world
    // its format scanned.
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error; // empty when loaded
};

HostedBundle hostVst3 (const juce::File& bundle);

// Only the folder holding the bundle is searched, and the description found
// is checked to come from this bundle and not another with the same URI.
HostedBundle hostLv2 (const juce::File& bundle, const juce::String& uri);

// What a VST3 module's factory says about its maker.
struct Vst3FactoryInfo
{
    std::string vendor, url, email;
    std::string error; // empty when read
};

Vst3FactoryInfo readVst3FactoryInfo (const juce::File& bundle);
} // namespace vyr::install
