#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

// A Standard MIDI File's bytes, checked event by event and read into its
// tracks. Every byte is accounted for: a file that breaks the format's rules
// is refused with the rule and the place, never half read, because a misread
// byte moves every later event in time or turns data into a message.
//
// Readings where the format leaves room, each chosen so that what plays is
// what the file says:
// - chunks other than tracks are skipped, as the format asks of a reader;
// - a track without an end-of-track event ends with its chunk;
// - running status carries across meta and SysEx events, as many files
//   written in the wild expect;
// - a SysEx message split into packets is joined into one; an escaped packet
//   (F7) plays the complete channel and SysEx messages it holds, and its
//   system common and real-time bytes, which no plug-in format carries to an
//   instrument, are left out;
// - in SMPTE time, tempo events have no effect, and 29 frames a second is the
//   drop-frame rate, 30000/1001.
namespace rezudo
{
struct StandardMidiFile
{
    int format = 0;
    int ticksPerQuarterNote = 0; // 0 in SMPTE time
    double smpteTicksPerSecond = 0.0;

    // Each track's events in file order, time-stamped in ticks, with the
    // meta events a tempo map needs.
    std::vector<std::vector<juce::MidiMessage>> tracks;
};

// False, with a reason that completes a sentence starting with the file's
// name ("is a malformed MIDI file: running status with no earlier status
// byte (track 1, byte 34)"), for anything that is not a well-formed format 0
// or 1 file. Byte positions count from 0 at the file's first byte.
bool parseStandardMidiFile (const std::uint8_t* data, size_t size, StandardMidiFile& file, juce::String& error);
} // namespace rezudo
