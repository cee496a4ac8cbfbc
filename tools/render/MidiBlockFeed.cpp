#include "MidiBlockFeed.h"

#include <cmath>

namespace rezudo
{
EventCapacity EventCapacity::of (const juce::String& formatName)
{
    EventCapacity capacity;

    if (formatName != "LV2")
        capacity.maxEvents = 2048;

    // The host's atom buffer holds at least 8192 bytes, less the sequence's
    // own 16-byte header; 512 more are left for the time and parameter
    // messages the host may put in the same sequence.
    if (formatName != "VST3")
        capacity.maxBytes = 8192 - 16 - 512;

    return capacity;
}

juce::int64 secondsToSamples (double seconds, double sampleRate)
{
    return (juce::int64) std::llround (seconds * sampleRate);
}

MidiBlockFeed::MidiBlockFeed (const juce::MidiMessageSequence& s, double rate, EventCapacity c) :
    sequence (s), sampleRate (rate), capacity (c), lastEvent (secondsToSamples (s.getEndTime(), rate))
{
}

int MidiBlockFeed::fillBlock (juce::MidiBuffer& midi, juce::int64 position, int maxSamples)
{
    midi.clear();
    int length = maxSamples, events = 0;
    juce::int64 bytes = 0;
    juce::int64 lastFilled = -1;

    for (; nextEvent < sequence.getNumEvents(); ++nextEvent)
    {
        const auto& message = sequence.getEventPointer (nextEvent)->message;
        const auto due = secondsToSamples (message.getTimeStamp(), sampleRate);

        // An event held back from a full block plays at this block's start.
        const auto at = juce::jmax (due, position);

        if (at >= position + length)
            break;

        const auto cost = capacity.costOf (message.getRawDataSize());

        if (cost > capacity.maxBytes)
        {
            ++tooLarge;
            continue;
        }

        if (events == capacity.maxEvents || bytes + cost > capacity.maxBytes)
        {
            // The block is full: it ends before this event's sample, or just
            // after it when earlier events already play there, and the event
            // starts the next block.
            length = (int) (at - position) + (lastFilled == at ? 1 : 0);
            break;
        }

        if (at != due)
        {
            ++moved;
            furthestMove = juce::jmax (furthestMove, at - due);
        }

        midi.addEvent (message, (int) (at - position));
        lastFilled = at;
        ++events;
        bytes += cost;
    }

    return length;
}
} // namespace rezudo
