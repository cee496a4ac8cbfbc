#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Units.h"

#include <optional>

// A hosted parameter tells its host its value only as a normalised number and
// as text, so the units a user may write it in are learned from its texts:
// "250 ms" and "1.50 s" say the parameter takes ms and s. A value written in
// one of them becomes the normalised value to set, by the table of units and
// the parameter's own text conversion, and is taken only if the parameter's
// text for the result reads back as what the user wrote. A plug-in whose
// values are not in the units its texts show is refused, never misread.
namespace rezudo
{
struct ShownUnits
{
    juce::StringArray symbols;    // as the parameter writes them, from the low end up; "" for a bare number
    juce::String lowest, highest; // its texts at the ends of its range

    // "10 ms to 3.00 s", for messages and the listing.
    juce::String range() const { return lowest + " to " + highest; }

    // "values in ms or s", "plain numbers", for messages.
    juce::String takes() const;
};

// The parameter's text for a normalised value: its own, or where its host
// shows one of the product's parameters as a bare number, the product's.
juce::String shownText (juce::AudioProcessorParameter& parameter, float normalised);

// The units of the parameter's texts across its range; nothing if none of
// its texts starts with a number (a choice of words, say).
std::optional<ShownUnits> shownUnits (juce::AudioProcessorParameter& parameter);

// The normalised value for a value written with a unit the parameter shows,
// or bare: then in the one of its units that puts the number inside its
// range. On a mistake (a unit it does not show, a value outside its range or
// inside it in two units, a plug-in whose texts disagree with its values)
// returns false and says so in one line naming the parameter by id.
bool readValue (juce::AudioProcessorParameter& parameter, const juce::String& id, const Amount& value,
                float& normalised, juce::String& error);
} // namespace rezudo
