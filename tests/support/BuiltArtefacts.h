#pragma once

#include <juce_core/juce_core.h>

// Where this build put its artefacts. The paths come from the build system
// (the VyrBuiltArtefacts target), which names each of them once; they are
// compiled into BuiltArtefacts.cpp alone, so the suites' other files are the
// same whatever folder the tree is built in (and a compiler cache shared by
// two clones serves both).
namespace vyr::test
{
juce::File builtVst3();
juce::File builtLv2();
juce::File builtStandalone();
juce::File rendererBinary();
} // namespace vyr::test
