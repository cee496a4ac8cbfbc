#pragma once

#include <juce_core/juce_core.h>

// Where this build put its artefacts. The paths come from the build system
// (the VyrBuiltArtefacts target), which names each of them once.
namespace vyr::test
{
inline juce::File builtVst3()
{
    return juce::File (VYR_VST3_BUNDLE);
}

inline juce::File builtLv2()
{
    return juce::File (VYR_LV2_BUNDLE);
}

inline juce::File builtStandalone()
{
    return juce::File (VYR_STANDALONE);
}

inline juce::File rendererBinary()
{
    return juce::File (VYR_RENDERER);
}
} // namespace vyr::test
