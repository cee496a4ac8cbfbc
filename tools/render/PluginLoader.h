#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads a plug-in bundle from disk through JUCE's VST3 or LV2 hosting, as a
// DAW does. The renderer never links the plug-in's own code, so what it
// loads is exactly what a host would play.
namespace rezudo
{
struct LoadedPlugin
{
    // The format outlives the instance: an LV2 instance refers to the world
    // its format scanned.
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error; // why there is no instance, as one line for the user
};

// A .vst3 bundle, or a .lv2 bundle folder whose manifest declares a plug-in.
// An LV2 bundle is refused when another bundle with the same URI installed
// system-wide would be played in its place.
LoadedPlugin loadPlugin (const juce::File& bundle, double sampleRate, int blockSize);
} // namespace rezudo
