#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>

// Hands a sequence to a plug-in block by block, every event on its own
// sample. Offline the renderer chooses where blocks end, so a block ends
// early wherever its events would exceed what the plug-in format carries in
// one block, rather than losing the rest: a render is the same at every
// block size, so where a block ends changes nothing else.
namespace rezudo
{
// What one block of a plug-in format carries.
struct EventCapacity
{
    // JUCE's VST3 hosting passes at most 2048 events a block, the limit
    // Steinberg's host checker sets.
    int maxEvents = std::numeric_limits<int>::max();

    // JUCE's LV2 hosting writes the events into an atom sequence of a fixed
    // size: each costs a 16-byte header and its bytes rounded up to 8.
    juce::int64 maxBytes = std::numeric_limits<juce::int64>::max();

    static juce::int64 costOf (int numBytes) noexcept { return 16 + ((numBytes + 7) & ~7); }

    // JUCE's VST3 hosting passes controllers, pitch bend and channel
    // pressure to the plug-in as parameter changes, not events: one value
    // per controller and channel a block, played at the block's first
    // sample before its other events. Each such event then has to start a
    // block, and a second change of one controller on one sample waits for
    // the next.
    bool controllersStartBlocks = false;

    // Whether the format carries this message as a parameter change.
    bool isParameterChange (const juce::MidiMessage& message) const noexcept
    {
        return controllersStartBlocks &&
               (message.isController() || message.isPitchWheel() || message.isChannelPressure());
    }

    // A controller that holds a value (not a pedal or a channel mode
    // message, which act when they change), pitch bend or pressure: of
    // several changes on one sample, only the last is ever heard.
    static bool isValueChange (const juce::MidiMessage& message) noexcept
    {
        if (message.isController())
        {
            const int number = message.getControllerNumber();
            return (number < 64 || number > 69) && number < 120;
        }

        return message.isPitchWheel() || message.isChannelPressure();
    }

    // For a format by JUCE's name for it ("VST3", "LV2"); any other gets
    // both limits.
    static EventCapacity of (const juce::String& formatName);
};

// The sample a time falls on, rounded to the nearest.
juce::int64 secondsToSamples (double seconds, double sampleRate);

class MidiBlockFeed
{
public:
    // The sequence must outlive the feed.
    MidiBlockFeed (const juce::MidiMessageSequence& sequence, double sampleRate, EventCapacity capacity = {});

    // Replaces `midi` with the events of the block that starts at `position`,
    // each at its offset within the block, and returns the block's length:
    // maxSamples, or fewer where the events would not all fit in one block.
    // Blocks are asked for in order, each starting where the last one ended.
    int fillBlock (juce::MidiBuffer& midi, juce::int64 position, int maxSamples);

    // The sample of the sequence's last event.
    juce::int64 lastEventSample() const noexcept { return lastEvent; }

    // True once every event has been handed out (or skipped as too large).
    bool isFinished() const noexcept { return nextEvent >= sequence.getNumEvents(); }

    // More events on one sample than a block carries: those that do not fit
    // play on the next sample with room, and are counted here.
    juce::int64 eventsMoved() const noexcept { return moved; }
    juce::int64 largestMove() const noexcept { return furthestMove; }

    // Events larger than a whole block can carry (a long SysEx message
    // through LV2), which no block can deliver.
    juce::int64 eventsTooLarge() const noexcept { return tooLarge; }

    // Through a format that passes controllers as parameter changes, a
    // value change followed on its sample by another change of the same
    // controller, with nothing between: its value would never be heard, and
    // passing it would hold the rest back a block for each.
    juce::int64 changesSuperseded() const noexcept { return superseded; }

private:
    juce::int64 dueSample (int index) const;
    void add (juce::MidiBuffer& midi, juce::int64 position, juce::int64 at);
    void skipTooLarge();
    bool isSupersededOnItsSample (int index, juce::int64 position) const;

    const juce::MidiMessageSequence& sequence;
    const double sampleRate;
    const EventCapacity capacity;
    const juce::int64 lastEvent;
    int nextEvent = 0;
    juce::int64 moved = 0, furthestMove = 0, tooLarge = 0, superseded = 0;
};
} // namespace rezudo
