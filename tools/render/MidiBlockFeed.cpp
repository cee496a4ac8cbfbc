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

juce::int64 MidiBlockFeed::dueSample (int index) const
{
    return secondsToSamples (sequence.getEventPointer (index)->message.getTimeStamp(), sampleRate);
}

void MidiBlockFeed::add (juce::MidiBuffer& midi, juce::int64 position, juce::int64 at)
{
    const auto& message = sequence.getEventPointer (nextEvent)->message;

    if (const auto late = at - dueSample (nextEvent); late > 0)
    {
        ++moved;
        furthestMove = juce::jmax (furthestMove, late);
    }

    midi.addEvent (message, (int) (at - position));
    ++nextEvent;
}

int MidiBlockFeed::fillBlock (juce::MidiBuffer& midi, juce::int64 position, int maxSamples)
{
    midi.clear();
    int events = 0;
    juce::int64 bytes = 0;
    const int numEvents = sequence.getNumEvents();

    const auto costOf = [this] (int index)
    { return EventCapacity::costOf (sequence.getEventPointer (index)->message.getRawDataSize()); };

    // An event held back from a full block plays on this block's first sample.
    const auto sampleOf = [this, position] (int index) { return juce::jmax (dueSample (index), position); };

    while (nextEvent < numEvents)
    {
        const auto at = sampleOf (nextEvent);

        if (at >= position + maxSamples)
            break;

        // The events of one sample go into a block together where they fit.
        int groupEnd = nextEvent, groupEvents = 0;
        juce::int64 groupBytes = 0;

        for (; groupEnd < numEvents && sampleOf (groupEnd) == at; ++groupEnd)
        {
            if (const auto cost = costOf (groupEnd); cost <= capacity.maxBytes)
            {
                ++groupEvents;
                groupBytes += cost;
            }
        }

        const bool fits = events + groupEvents <= capacity.maxEvents && bytes + groupBytes <= capacity.maxBytes;

        // A sample that does not fit after others starts the next block.
        if (! fits && at > position)
            return (int) (at - position);

        // More on one sample than any block carries: what fits plays now,
        // the rest on the samples after it.
        for (; nextEvent < groupEnd;)
        {
            const auto cost = costOf (nextEvent);

            if (cost > capacity.maxBytes)
            {
                ++tooLarge;
                ++nextEvent;
                continue;
            }

            if (events == capacity.maxEvents || bytes + cost > capacity.maxBytes)
                return 1;

            add (midi, position, at);
            ++events;
            bytes += cost;
        }
    }

    return maxSamples;
}
} // namespace rezudo
