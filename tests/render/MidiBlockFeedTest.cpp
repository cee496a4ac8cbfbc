#include "render/MidiBlockFeed.h"

#include <gtest/gtest.h>

#include <vector>

// Every event lands on the sample nearest its time, whatever the block size,
// including events on a block's first sample and two on the same sample.
TEST (MidiInput, BlocksCarryEachEventOnItsOwnSample)
{
    constexpr double rate = 48000.0;
    juce::MidiMessageSequence sequence;
    const double times[] = { 0.0, 0.25, 1000.4 / rate, 1000.6 / rate, 1000.6 / rate, 64.0 / rate, 0.5 };

    for (size_t i = 0; i < std::size (times); ++i)
        sequence.addEvent (juce::MidiMessage::noteOn (1, 40 + (int) i, (juce::uint8) 100), times[i]);

    // Nearest samples, in the sequence's (time) order.
    const std::vector<juce::int64> expected { 0, 64, 1000, 1001, 1001, 12000, 24000 };
    const std::vector<int> notes { 40, 45, 42, 43, 44, 41, 46 };

    for (const int blockSize : { 1, 7, 64, 1000, 1001, 30000 })
    {
        SCOPED_TRACE (blockSize);
        rezudo::MidiBlockFeed feed (sequence, rate);
        EXPECT_EQ (feed.lastEventSample(), 24000);

        std::vector<juce::int64> samples;
        std::vector<int> order;
        juce::MidiBuffer midi;

        for (juce::int64 position = 0; position < 24000 + blockSize; position += blockSize)
        {
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0); // the feed replaces what was there
            feed.fillBlock (midi, position, blockSize);

            for (const auto metadata : midi)
            {
                EXPECT_GE (metadata.samplePosition, 0);
                EXPECT_LT (metadata.samplePosition, blockSize);
                samples.push_back (position + metadata.samplePosition);
                order.push_back (metadata.getMessage().getNoteNumber());
            }
        }

        EXPECT_EQ (samples, expected);
        EXPECT_EQ (order, notes);
    }
}

// A block carries what the format allows and no more: it ends before the
// first sample whose events do not all fit, and events piled on one sample
// past what a block carries play on the following samples, each as early as
// there is room.
TEST (MidiBlockFeed, AFullBlockEndsEarlyAndOverflowMovesByTheFewestSamples)
{
    constexpr double rate = 1000.0; // a sample a millisecond
    struct Case
    {
        const char* what;
        rezudo::EventCapacity capacity;
        std::vector<int> due;            // each event's sample
        std::vector<juce::int64> played; // where each plays
        std::vector<int> blocks;         // the blocks' lengths until all have played
        juce::int64 moved, largestMove, tooLarge;
    };

    rezudo::EventCapacity twoEvents;
    twoEvents.maxEvents = 2;

    // Three-byte events cost 24 bytes each as an atom sequence counts them.
    rezudo::EventCapacity twoAtoms;
    twoAtoms.maxBytes = 48;

    const Case cases[] = {
        { "room for all but the last", twoEvents, { 1, 3, 5 }, { 1, 3, 5 }, { 5, 8 }, 0, 0, 0 },
        { "full on a later sample", twoEvents, { 5, 5, 5, 6, 6, 9 }, { 5, 5, 6, 6, 7, 9 }, { 5, 1, 1, 8 }, 2, 1, 0 },
        { "a pile on one sample", twoEvents, { 2, 2, 2, 2, 2 }, { 2, 2, 3, 3, 4 }, { 2, 1, 1, 8 }, 3, 2, 0 },
        { "bytes rather than events", twoAtoms, { 0, 0, 0, 4 }, { 0, 0, 1, 4 }, { 1, 8 }, 1, 1, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MidiMessageSequence sequence;

        for (size_t i = 0; i < c.due.size(); ++i)
            sequence.addEvent (juce::MidiMessage::controllerEvent (1, 1, (int) i), c.due[i] / rate);

        rezudo::MidiBlockFeed feed (sequence, rate, c.capacity);
        std::vector<juce::int64> played;
        std::vector<int> blocks;
        juce::MidiBuffer midi;

        for (juce::int64 position = 0; ! feed.isFinished();)
        {
            const int length = feed.fillBlock (midi, position, 8);
            ASSERT_GE (length, 1);
            ASSERT_LE (length, 8);
            blocks.push_back (length);

            for (const auto metadata : midi)
            {
                EXPECT_LT (metadata.samplePosition, length);
                played.push_back (position + metadata.samplePosition);
                EXPECT_EQ (metadata.getMessage().getControllerValue(), (int) played.size() - 1) << "in order";
            }

            position += length;
        }

        EXPECT_EQ (played, c.played);
        EXPECT_EQ (blocks, c.blocks);
        EXPECT_EQ (feed.eventsMoved(), c.moved);
        EXPECT_EQ (feed.largestMove(), c.largestMove);
        EXPECT_EQ (feed.eventsTooLarge(), c.tooLarge);
    }
}

// A message larger than a whole block can carry is counted, not sent, and
// does not hold back what follows.
TEST (MidiBlockFeed, AMessageNoBlockCanCarryIsCountedAndSkipped)
{
    rezudo::EventCapacity small;
    small.maxBytes = 64;
    const std::vector<juce::uint8> body (100, 0x11);

    juce::MidiMessageSequence sequence;
    sequence.addEvent (juce::MidiMessage::createSysExMessage (body.data(), (int) body.size()), 0.0);
    sequence.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);

    rezudo::MidiBlockFeed feed (sequence, 1000.0, small);
    juce::MidiBuffer midi;
    EXPECT_EQ (feed.fillBlock (midi, 0, 8), 8);
    EXPECT_TRUE (feed.isFinished());
    EXPECT_EQ (midi.getNumEvents(), 1);
    EXPECT_TRUE ((*midi.begin()).getMessage().isNoteOn());
    EXPECT_EQ (feed.eventsTooLarge(), 1);
}

// Through a format that passes controllers as parameter changes, one value
// per controller a block at its first sample, each controller change starts
// a block; a second change of one controller on a sample, and a change after
// another event on its sample, wait for the next, and so does what follows
// them, so the order holds. A value that the next change of its controller
// replaces on the same sample, with nothing between, is never heard and is
// left out; a pedal acts as it changes, so it never is.
TEST (MidiBlockFeed, ParameterChangesStartBlocksOnePerControllerInOrder)
{
    rezudo::EventCapacity parameters;
    parameters.controllersStartBlocks = true;

    const juce::MidiMessage events[] = {
        juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100).withTimeStamp (1),
        juce::MidiMessage::controllerEvent (1, 1, 0).withTimeStamp (3), // replaced by the next CC 1
        juce::MidiMessage::controllerEvent (1, 7, 0).withTimeStamp (3),
        juce::MidiMessage::controllerEvent (1, 1, 1).withTimeStamp (3),
        juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100).withTimeStamp (3),
        juce::MidiMessage::controllerEvent (1, 1, 2).withTimeStamp (3), // after the note: waits a sample
        juce::MidiMessage::controllerEvent (1, 64, 127).withTimeStamp (6),
        juce::MidiMessage::controllerEvent (1, 64, 0).withTimeStamp (6), // the pedal's second change waits
    };

    juce::MidiMessageSequence sequence;
    for (const auto& message : events)
        sequence.addEvent (message.withTimeStamp (message.getTimeStamp() / 1000.0));

    rezudo::MidiBlockFeed feed (sequence, 1000.0, parameters);
    std::vector<std::pair<juce::int64, juce::String>> played;
    std::vector<int> blocks;
    juce::MidiBuffer midi;

    for (juce::int64 position = 0; ! feed.isFinished();)
    {
        const int length = feed.fillBlock (midi, position, 8);
        blocks.push_back (length);

        for (const auto metadata : midi)
        {
            played.emplace_back (position + metadata.samplePosition, metadata.getMessage().getDescription());

            if (parameters.isParameterChange (metadata.getMessage()))
                EXPECT_EQ (metadata.samplePosition, 0) << "a parameter change plays at its block's start";
        }

        position += length;
    }

    const std::vector<std::pair<juce::int64, juce::String>> expected {
        { 1, events[0].getDescription() }, { 3, events[2].getDescription() }, { 3, events[3].getDescription() },
        { 3, events[4].getDescription() }, { 4, events[5].getDescription() }, { 6, events[6].getDescription() },
        { 7, events[7].getDescription() },
    };

    EXPECT_EQ (played, expected);
    EXPECT_EQ (blocks, (std::vector<int> { 3, 1, 2, 1, 8 }));
    EXPECT_EQ (feed.eventsMoved(), 2);
    EXPECT_EQ (feed.largestMove(), 1);
    EXPECT_EQ (feed.changesSuperseded(), 1);
}
