#pragma once

// How the MIDI file target plays what it reads, shared with the program that
// writes its seeds, which must fall within these bounds to be played at all.
namespace vyr::fuzz
{
// A low rate and the renderer's default block: what is fuzzed is the events
// and where the blocks fall, and fewer samples per second of MIDI is more
// inputs per second.
constexpr double midiSampleRate = 8000.0;
constexpr int midiBlockSize = 512;

// A file whose last event comes later than this is not played: how long a
// render may run is the renderer's length check's business, not a memory
// fault, and playing minutes of audio would stall the run.
constexpr double midiLastEventBoundSeconds = 4.0;
} // namespace vyr::fuzz
