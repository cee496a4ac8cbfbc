#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A hosted plug-in's parameters as a user names them. A hosted parameter
// does not always carry the id its plug-in gave it: JUCE's VST3 wrapper
// publishes a hash of it, its LV2 wrapper a URI ending in it. These find a
// parameter by that id whichever wrapper hosts it, and turn a value in the
// parameter's own units into the normalised value a host sets.
namespace rezudo
{
// The ids of the product's own parameters, in the order it declares them.
const juce::StringArray& productParameterIds();

// The text the product itself writes for a value of one of its parameters
// ("15 %", "2.50 kHz"), in its natural unit; empty for any other id. JUCE's
// LV2 hosting shows every value as a bare number, so through it the renderer
// writes the product's parameters as a VST3 host shows them, and --list and
// --set read the same whichever format plays.
juce::String productText (const juce::String& id, float value);

// The parameter the id names, or nullptr.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id);

// The id a user names the parameter by: the product's own where it is one,
// else what the wrapper publishes after its last ':'; empty if it has none.
juce::String idOf (juce::AudioProcessorParameter& parameter);

// The product's parameter ids the plug-in has, comma-separated, for
// messages; empty for any other plug-in.
juce::String knownIds (juce::AudioPluginInstance& plugin);

// The normalised value for a value in the parameter's own units, as the
// parameter's text conversion reads it. False if the value lies outside the
// parameter's range, as far as its texts reveal it.
bool naturalToNormalised (juce::AudioProcessorParameter& parameter, double value, float& normalised);
} // namespace rezudo
