#pragma once

#include "ParameterTable.h"
#include "ParameterTexts.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The parameter state's layout, built from the parameter table.
namespace Params
{
// Builds a fresh set of the eight parameters, in the order the host lists them.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace Params
