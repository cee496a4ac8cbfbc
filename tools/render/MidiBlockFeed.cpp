#include "MidiBlockFeed.h"

#include <bitset>
#include <cmath>

namespace rezudo
{
EventCapacity EventCapacity::of (const juce::String& formatName)
{
    EventCapacity capacity;

    if (formatName != "LV2")
    {
        capacity.maxEvents = 2048;
        capacity.controllersStartBlocks = true;
    }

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

namespace
{
// The parameter a controller, pitch bend or channel pressure change becomes:
// one per kind and channel.
int parameterKey (const juce::MidiMessage& message)
{
    const int kind = message.isController() ? message.getControllerNumber() : message.isChannelPressure() ? 128 : 129;
    return (message.getChannel() - 1) * 130 + kind;
}
} // namespace

juce::int64 MidiBlockFeed::dueSample (int index) const
{
    return secondsToSamples (sequence.getEventPointer (index)->message.getTimeStamp(), sampleRate);
}

void MidiBlockFeed::skipTooLarge()
{
    ++tooLarge;
    ++nextEvent;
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

bool MidiBlockFeed::isSupersededOnItsSample (int index, juce::int64 position) const
{
    const auto& message = sequence.getEventPointer (index)->message;

    if (! capacity.isParameterChange (message) || ! EventCapacity::isValueChange (message))
        return false;

    const auto at = juce::jmax (dueSample (index), position);
    const auto key = parameterKey (message);

    for (int next = index + 1; next < sequence.getNumEvents(); ++next)
    {
        const auto& later = sequence.getEventPointer (next)->message;

        if (juce::jmax (dueSample (next), position) != at || ! capacity.isParameterChange (later))
            return false;

        if (parameterKey (later) == key)
            return true;
    }

    return false;
}

int MidiBlockFeed::fillBlock (juce::MidiBuffer& midi, juce::int64 position, int maxSamples)
{
    midi.clear();
    int events = 0;
    juce::int64 bytes = 0;
    const int numEvents = sequence.getNumEvents();

    const auto messageAt = [this] (int index) -> const juce::MidiMessage&
    { return sequence.getEventPointer (index)->message; };
    const auto costOf = [&] (int index) { return EventCapacity::costOf (messageAt (index).getRawDataSize()); };

    // An event held back from a full block plays on this block's first sample.
    const auto sampleOf = [this, position] (int index) { return juce::jmax (dueSample (index), position); };

    while (nextEvent < numEvents)
    {
        const auto at = sampleOf (nextEvent);

        if (at >= position + maxSamples)
            break;

        if (at > position)
        {
            // The events of one sample go into a block together where they
            // fit; a sample that does not fit, or that holds a parameter
            // change, starts the next block.
            int groupEnd = nextEvent, groupEvents = 0;
            juce::int64 groupBytes = 0;
            bool startsBlock = false;

            for (; groupEnd < numEvents && sampleOf (groupEnd) == at; ++groupEnd)
            {
                startsBlock = startsBlock || capacity.isParameterChange (messageAt (groupEnd));

                if (const auto cost = costOf (groupEnd); cost <= capacity.maxBytes)
                {
                    ++groupEvents;
                    groupBytes += cost;
                }
            }

            if (startsBlock || events + groupEvents > capacity.maxEvents || bytes + groupBytes > capacity.maxBytes)
                return (int) (at - position);

            for (; nextEvent < groupEnd;)
            {
                if (costOf (nextEvent) > capacity.maxBytes)
                    skipTooLarge();
                else
                    add (midi, position, at);
            }

            events += groupEvents;
            bytes += groupBytes;
            continue;
        }

        // The block's first sample. Past what one block carries, the rest
        // of the sample plays on the samples after it; so does a parameter
        // change that would overtake an event before it, or follow another
        // change of its own controller, since the format plays only the last
        // and plays them first. A value that the next change of its
        // controller replaces on this sample is left out.
        std::bitset<16 * 130> changed;
        bool eventsBefore = false;

        for (; nextEvent < numEvents && sampleOf (nextEvent) == at;)
        {
            const auto& message = messageAt (nextEvent);
            const auto cost = costOf (nextEvent);

            if (cost > capacity.maxBytes)
            {
                skipTooLarge();
                continue;
            }

            if (isSupersededOnItsSample (nextEvent, position))
            {
                ++superseded;
                ++nextEvent;
                continue;
            }

            if (events == capacity.maxEvents || bytes + cost > capacity.maxBytes)
                return 1;

            if (capacity.isParameterChange (message))
            {
                const auto key = (size_t) parameterKey (message);

                if (eventsBefore || changed[key])
                    return 1;

                changed.set (key);
            }
            else
            {
                eventsBefore = true;
            }

            add (midi, position, at);
            ++events;
            bytes += cost;
        }
    }

    return maxSamples;
}
} // namespace rezudo
