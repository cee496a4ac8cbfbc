#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Reading a saved state that a host hands back. Hosts return whatever they
// stored, and sometimes something else: this is the one gate those bytes pass.
namespace StringState
{
// The value tree in the blob, or an invalid tree when the bytes are not a
// state this plug-in can apply: no data, a negative size, bytes that do not
// read as a tree, or a tree giving a parameter a value that is not a finite
// number (which would put the parameter outside its range).
juce::ValueTree read (const void* data, int sizeInBytes);
} // namespace StringState
