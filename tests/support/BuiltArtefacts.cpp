/*
 * Turns each artefact path, compiled in from the build as a macro, into a juce::File.
 */
#include "support/BuiltArtefacts.h"

namespace vyr::test
{
juce::File builtVst3()
{
    return juce::File (VYR_VST3_BUNDLE);
}

juce::File builtLv2()
{
    return juce::File (VYR_LV2_BUNDLE);
}

juce::File builtStandalone()
{
    return juce::File (VYR_STANDALONE);
}

juce::File rendererBinary()
{
    return juce::File (VYR_RENDERER);
}
} // namespace vyr::test
