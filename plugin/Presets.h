#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// The factory presets, which are also the host's programs. A preset is partial:
// it writes only the parameters it lists and leaves the rest as they are.
namespace Presets
{
struct Preset
{
    juce::String name;
    // (parameter id, natural value), applied in this order.
    std::vector<std::pair<juce::String, float>> values;
};

// The factory table, built on first use and never changed afterwards.
const std::vector<Preset>& getFactoryPresets();
} // namespace Presets
