#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The notes the renderer plays: a Standard MIDI File or the built-in demo
// phrase, as one sequence timed in seconds, handed to the plug-in block by
// block with every event on its own sample.
namespace rezudo
{
// Every track's channel events merged into one sequence in time order, in
// seconds as the file's tempo map gives them. Notes the file never releases
// are released at its last event, so a truncated file still ends. False,
// with the reason, for a missing, unreadable or malformed file or one with
// nothing to play.
bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& sequence, juce::String& error);

// The same, for a file's bytes already in memory. The reason completes a
// sentence that starts with the file's name: "is not a Standard MIDI File".
bool readMidiData (const void* data, size_t size, juce::MidiMessageSequence& sequence, juce::String& error);

// Four slow chords and a held one in A minor, about 13 s, played when no
// MIDI file is given.
juce::MidiMessageSequence demoPhrase();

// The sample a time falls on, rounded to the nearest.
juce::int64 secondsToSamples (double seconds, double sampleRate);

// Cuts a sequence into consecutive blocks of MIDI for processBlock.
class MidiBlockFeed
{
public:
    // The sequence must outlive the feed.
    MidiBlockFeed (const juce::MidiMessageSequence& sequence, double sampleRate);

    // Replaces `midi` with the events of the block that starts at `position`,
    // each at its offset within the block, and returns the block's length:
    // maxSamples, or fewer where the events would not all fit in one block a
    // plug-in format carries. Blocks are asked for in order, each starting
    // where the last one ended.
    int fillBlock (juce::MidiBuffer& midi, juce::int64 position, int maxSamples);

    // The sample of the sequence's last event.
    juce::int64 lastEventSample() const noexcept { return lastEvent; }

private:
    const juce::MidiMessageSequence& sequence;
    const double sampleRate;
    const juce::int64 lastEvent;
    int nextEvent = 0;
};
} // namespace rezudo
