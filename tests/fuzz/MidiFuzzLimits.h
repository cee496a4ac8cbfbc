#pragma once

// How the MIDI file target plays what it reads, shared with the program that
// writes its seeds, which must end within the bound to be played whole.
namespace vyr::fuzz
{
// A low rate and the renderer's default block: what is fuzzed is the events
// and where the blocks fall, and fewer samples per second of MIDI is more
// inputs per second.
constexpr double midiSampleRate = 8000.0;
constexpr int midiBlockSize = 512;

// How far into a file the target plays at most. Minutes of audio for one
// input would stall the run, and the first seconds of a long file reach the
// same code as a short one: every block's events take the same path.
constexpr double midiPlayBoundSeconds = 4.0;
} // namespace vyr::fuzz
