#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

namespace vyr::install
{
// What a VST3 module's factory says about its maker.
struct Vst3FactoryInfo
{
    std::string vendor, url, email;
    std::string error; // empty when read
};

Vst3FactoryInfo readVst3FactoryInfo (const juce::File& bundle);
} // namespace vyr::install
