#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads a plug-in bundle from disk through JUCE's VST3 or LV2 hosting, as a
// DAW does: scan it, then instantiate the class it describes. The renderer and
// the tests that host the built bundles load through here, and none of them links the plug-in's own code, so what they
// play is exactly what a host would.
namespace vyr::hosting
{
struct LoadedPlugin
{
    // The format outlives the instance: an LV2 instance refers to the world
    // its format scanned.
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error; // why there is no instance, as one line for the user

    explicit operator bool() const noexcept { return instance != nullptr; }
};

// A .vst3 bundle, or a .lv2 bundle folder and the plug-in its manifest
// declares first.
LoadedPlugin loadPlugin (const juce::File& bundle, double sampleRate, int blockSize);

// The LV2 plug-in with this URI from a bundle folder, which may declare many.
LoadedPlugin loadLv2Plugin (const juce::File& bundle, const juce::String& uri, double sampleRate, int blockSize);

// Both LV2 loaders keep the user's own ~/.lv2 out of the scan, and refuse a
// bundle when another one with the same URI, installed system-wide, would be
// played in its place.
} // namespace vyr::hosting
