#pragma once

#include "DemoPhrase.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The notes the renderer plays: a Standard MIDI File or the built-in demo
// phrase (DemoPhrase.h), as one sequence timed in seconds.
namespace rezudo
{
// Every track's channel and SysEx events merged into one sequence in time
// order, in seconds as the file's tempo map gives them. Notes and pedals the
// file never releases are released at its last event, so a truncated file
// still ends. False, with the reason, for a missing, unreadable or malformed
// file (StandardMidiFile.h says what is malformed) or one without a note.
bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& sequence, juce::String& error);

// The same, for a file's bytes already in memory. The reason completes a
// sentence that starts with the file's name: "is not a Standard MIDI File".
bool readMidiData (const void* data, size_t size, juce::MidiMessageSequence& sequence, juce::String& error);
} // namespace rezudo
