#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vyr::test
{
// Writes `track` as a one-track Standard MIDI File, replacing `file`; false
// if it could not be written.
inline bool writeMidiFile (const juce::File& file, const juce::MidiMessageSequence& track, int ticksPerQuarterNote)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarterNote);
    midi.addTrack (track);

    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && midi.writeTo (stream);
}
} // namespace vyr::test
