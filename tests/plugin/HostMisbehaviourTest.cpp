#include "support/BufferMatch.h"
#include "support/ProcessorFixture.h"
#include "support/ProcessorSupport.h"

#include <functional>
#include <memory>
#include <vector>

using namespace vyr::test;

namespace
{
constexpr double rate = 48000.0;

// Releases every note with the shortest release and reports whether the
// output then becomes exact silence within two seconds, the meter at 0.
bool fallsSilent (ProcessorFixture& f)
{
    setParameter (f.processor, "release", 0.01f);
    for (int channel = 1; channel <= 16; ++channel)
    {
        f.send (juce::MidiMessage::controllerEvent (channel, 64, 0)); // sustain pedal up
        f.send (juce::MidiMessage::allNotesOff (channel));
    }

    return f.renderUntilSilent ((int) (2.0 * rate)) >= 0 && f.processor.meterLevels[1].load() == 0.0f;
}

std::vector<juce::RangedAudioParameter*> parametersOf (StringProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> result;
    for (auto* p : processor.getParameters())
        result.push_back (dynamic_cast<juce::RangedAudioParameter*> (p));
    return result;
}

void chordOn (ProcessorFixture& f)
{
    for (const int note : { 45, 57, 64, 69, 76 })
        f.noteOn (note, 127);
}

// The chord at `onBlock`, all notes off at `offBlock`.
auto chordBetween (int onBlock, int offBlock)
{
    return [=] (int block, ProcessorFixture& f)
    {
        if (block == onBlock)
            chordOn (f);
        if (block == offBlock)
            f.send (juce::MidiMessage::allNotesOff (1));
    };
}

// What a host does that must not change a single sample: a clean processor
// and a disturbed one get the same notes and settings block after block, and
// the disturbed one also gets what the host does to it.
struct Disturbance
{
    int channels = 2;       // the output layout of both processors
    int bufferChannels = 2; // the disturbed processor's buffer; extras must come back silent
    int blockSize = 512;
    int blocks = 100;

    // The notes and settings both processors get before their block.
    std::function<void (int block, ProcessorFixture&)> play;

    // What only the disturbed processor gets, after `play` and before its block.
    std::function<void (int block, ProcessorFixture&)> disturb;
};

struct DisturbedRun
{
    std::unique_ptr<ProcessorFixture> clean, disturbed;
};

// Renders both and fails at the first block where the disturbed processor's
// declared channels or its meter differ from the clean one's, or where it
// leaves a sample in a channel it does not own.
DisturbedRun renderCleanAndDisturbed (const Disturbance& d)
{
    DisturbedRun run { std::make_unique<ProcessorFixture> (rate, d.blockSize, d.channels),
                       std::make_unique<ProcessorFixture> (rate, d.blockSize, d.channels) };
    run.disturbed->setBufferChannels (d.bufferChannels);

    for (int block = 0; block < d.blocks; ++block)
    {
        if (d.play)
        {
            d.play (block, *run.clean);
            d.play (block, *run.disturbed);
        }
        if (d.disturb)
            d.disturb (block, *run.disturbed);

        const auto expected = run.clean->renderBlock (d.blockSize);
        const auto rendered = run.disturbed->renderBlock (d.blockSize);
        const Samples disturbed (rendered.audio);

        const auto same = samplesMatch (disturbed.channels (0, d.channels), expected.audio);
        const auto extrasSilent = exactSilence (disturbed.channels (d.channels, d.bufferChannels));
        const float meter = run.disturbed->processor.meterLevels[1].load();
        const float cleanMeter = run.clean->processor.meterLevels[1].load();

        if (! same || ! extrasSilent || meter != cleanMeter)
        {
            EXPECT_TRUE (same) << "block " << block;
            EXPECT_TRUE (extrasSilent) << "block " << block;
            EXPECT_EQ (meter, cleanMeter) << "block " << block;
            break;
        }
    }

    return run;
}
} // namespace

// A host may start processing without preparing first. The processor renders
// something finite and bounded rather than crashing, and a later
// prepareToPlay puts it right.
TEST (HostMisbehaviour, ProcessBlockBeforeAnyPrepareToPlay)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        ProcessorFixture f (ProcessorFixture::notPrepared, 512, channels);

        chordOn (f);
        EXPECT_TRUE (healthy (f.render (50 * 512)));
        EXPECT_TRUE (fallsSilent (f));

        f.prepare (rate, 512);
        chordOn (f);
        EXPECT_GT (f.render (50 * 512).peak, 0.05f);
        EXPECT_TRUE (fallsSilent (f));
        EXPECT_TRUE (healthy (f.log()));
    }
}

// Host faults that must not change a single sample of what the processor
// plays, each rendered beside a clean processor given the same notes:
// - releaseResources, even mid-note: the processor holds nothing it could give
//   back, so a host that keeps calling processBlock after it hears exactly
//   what it would have heard without the call;
// - a buffer with more channels than the agreed layout, holding whatever the
//   host last put there: the declared channels sound as with a buffer of the
//   right size, and the extra ones come back silent, not the plug-in's to fill;
// - note-offs for notes never played, on every channel and for every note
//   (velocity-zero note-ons included): the playing note is left alone;
// - note numbers beyond seven bits, which a malformed stream can carry on any
//   channel: they are not notes, so they neither sound nor take voices from
//   the real ones. (The VST3 wrapper clamps event pitches itself; this is for
//   MIDI that reaches processBlock by any other route.)
TEST (HostMisbehaviour, FaultsThatMustNotChangeASingleSample)
{
    struct Case
    {
        juce::String what;
        Disturbance disturbance;
        int voicesAtTheEnd = -1; // checked when not -1
        std::function<void (DisturbedRun&)> afterwards = {};
    };

    const auto releaseResourcesMidNote = [] (int channels)
    {
        Disturbance d;
        d.channels = d.bufferChannels = channels;
        d.blockSize = 256;
        d.blocks = 300;
        d.play = [] (int block, ProcessorFixture& f)
        {
            if (block == 0 || block == 150)
                chordOn (f);
            if (block == 100)
                f.send (juce::MidiMessage::allNotesOff (1));
        };
        d.disturb = [] (int block, ProcessorFixture& f)
        {
            if (block == 40 || block == 41 || block == 110 || block == 200)
                f.processor.releaseResources();
        };
        return d;
    };

    // And the usual cycle after it still works.
    const auto prepareAgainAndPlay = [] (DisturbedRun& run)
    {
        auto& f = *run.disturbed;
        f.processor.releaseResources();
        f.prepare (96000.0, 256);
        chordOn (f);
        EXPECT_GT (f.render (100 * 256).peak, 0.05f);
        EXPECT_TRUE (fallsSilent (f));
        EXPECT_TRUE (healthy (f.log()));
    };

    const auto widerBuffer = [] (int layoutChannels, int bufferChannels)
    {
        Disturbance d;
        d.channels = layoutChannels;
        d.bufferChannels = bufferChannels;
        d.play = chordBetween (0, 60);
        d.disturb = [junk = juce::Random (5)] (int, ProcessorFixture& f) mutable
        {
            auto& buffer = f.hostBuffer();
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, junk.nextFloat() - 0.5f);
        };
        return d;
    };

    Disturbance strayNoteOffs;
    strayNoteOffs.blocks = 60;
    strayNoteOffs.play = [] (int block, ProcessorFixture& f)
    {
        if (block == 0)
            f.noteOn (60, 100);
    };
    strayNoteOffs.disturb = [] (int block, ProcessorFixture& f)
    {
        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                if (channel != 1 || note != 60)
                    f.send (block % 2 == 0 ? juce::MidiMessage::noteOff (channel, note)
                                           : juce::MidiMessage::noteOn (channel, note, (juce::uint8) 0),
                            (channel * 31 + note) % 512);
    };

    Disturbance notesBeyondSevenBits;
    notesBeyondSevenBits.play = chordBetween (0, -1);
    notesBeyondSevenBits.disturb = [] (int block, ProcessorFixture& f)
    {
        if (block >= 50)
            return;

        for (int status = 0x90; status <= 0x9f; ++status)
        {
            const int note = 128 + (block * 16 + status) % 128;
            const juce::uint8 on[] = { (juce::uint8) status, (juce::uint8) note, 100 };
            const juce::uint8 off[] = { (juce::uint8) (status - 0x10), (juce::uint8) (255 - note + 128), 0 };
            f.send (juce::MidiMessage (on, 3), (status - 0x90) * 16);
            f.send (juce::MidiMessage (off, 3), 300 + (status - 0x90) * 8);
        }
    };

    const Case cases[] = {
        { "releaseResources mid-note, mono", releaseResourcesMidNote (1), -1, prepareAgainAndPlay },
        { "releaseResources mid-note, stereo", releaseResourcesMidNote (2), -1, prepareAgainAndPlay },
        { "2 channels declared, 3 given", widerBuffer (2, 3) },
        { "2 channels declared, 4 given", widerBuffer (2, 4) },
        { "2 channels declared, 8 given", widerBuffer (2, 8) },
        { "1 channel declared, 2 given", widerBuffer (1, 2) },
        { "1 channel declared, 4 given", widerBuffer (1, 4) },
        { "note-offs without note-ons", strayNoteOffs, 1 },
        { "notes outside the MIDI range", notesBeyondSevenBits },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto run = renderCleanAndDisturbed (c.disturbance);

        EXPECT_GT (run.clean->log().peak, 0.05f);
        EXPECT_TRUE (healthy (run.clean->log()));
        EXPECT_TRUE (healthy (run.disturbed->log()));
        if (c.voicesAtTheEnd >= 0)
        {
            EXPECT_EQ (run.disturbed->activeVoices(), c.voicesAtTheEnd);
        }
        if (c.afterwards)
            c.afterwards (run);
    }
}

// VST3 hosts call process with no samples to flush parameters, and may put
// events in such a call. Such calls must neither lose the events nor move
// anything on: the rendered audio is exactly what the same events give when
// they arrive with the next real block.
TEST (HostMisbehaviour, EmptyBlocksCarryTheirEventsAndChangeNothingElse)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        Disturbance emptyCalls;
        emptyCalls.channels = emptyCalls.bufferChannels = channels;
        emptyCalls.blockSize = 64;
        emptyCalls.blocks = 400;
        emptyCalls.play = [] (int block, ProcessorFixture& f)
        {
            // A change of drive and volume between blocks restarts their
            // ramps; the empty calls around it must not advance them.
            if (block % 50 == 10)
            {
                setParameter (f.processor, "volume", block % 100 == 10 ? 0.0f : -20.0f);
                setParameter (f.processor, "drive", block % 100 == 10 ? 0.9f : 0.1f);
            }
            if (block % 40 == 0)
                f.noteOn (48 + block / 40, 110);
            if (block % 40 == 25)
                f.noteOff (48 + block / 40);
        };
        int eventsInEmptyCalls = 0;
        emptyCalls.disturb = [&eventsInEmptyCalls] (int, ProcessorFixture& f)
        {
            f.renderBlock (0);
            eventsInEmptyCalls += f.deliveredMidi().getNumEvents();
            EXPECT_EQ (f.processor.meterLevels[1].load(), 0.0f);
            f.renderBlock (0);
        };

        const auto run = renderCleanAndDisturbed (emptyCalls);
        EXPECT_EQ (eventsInEmptyCalls, 20); // the notes really came with the empty calls
        EXPECT_GT (run.clean->log().peak, 0.05f);
        EXPECT_TRUE (healthy (run.clean->log()));
        EXPECT_TRUE (healthy (run.disturbed->log()));
    }
}

// Fewer channels than the layout, down to none at all: nothing is written
// outside the buffer, and what is written is finite and bounded.
TEST (HostMisbehaviour, ABufferWithFewerChannelsThanTheLayout)
{
    for (const int bufferChannels : { 1, 0 })
    {
        SCOPED_TRACE (bufferChannels);
        ProcessorFixture f (rate, 512, 2);
        f.setBufferChannels (bufferChannels);

        chordOn (f);
        const auto out = f.render (40 * 512);
        EXPECT_TRUE (healthy (out));
        if (bufferChannels == 0)
        {
            EXPECT_EQ (f.processor.meterLevels[1].load(), 0.0f);
        }
        else
        {
            EXPECT_GT (out.peak, 0.05f);
        }

        // With no channel to render into the voices do not advance; they end
        // once the host sends real blocks again.
        f.setBufferChannels (2);
        EXPECT_TRUE (fallsSilent (f));
    }
}

// Thousands of events in one block: notes on every channel and at every
// position, the sustain pedal, controllers, pitch bend and pressure. The
// block renders without touching the heap, stays bounded, and once the
// pedal is up and the notes are off the instrument falls silent.
TEST (HostMisbehaviour, ThousandsOfEventsInOneBlock)
{
    for (const int blockSize : { 512, 32 })
    {
        SCOPED_TRACE (blockSize);
        ProcessorFixture f (rate, blockSize, 2);
        juce::Random random (2024);

        for (int block = 0; block < 20; ++block)
        {
            for (int e = 0; e < 5000; ++e)
            {
                const int channel = 1 + random.nextInt (16);
                const int note = random.nextInt (128);
                const int at = random.nextInt (blockSize);
                switch (random.nextInt (8))
                {
                    case 0:
                    case 1:
                    case 2:
                        f.send (juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + note % 127)), at);
                        break;
                    case 3:
                    case 4:
                        f.send (juce::MidiMessage::noteOff (channel, note), at);
                        break;
                    case 5:
                        f.send (juce::MidiMessage::controllerEvent (channel, 64, random.nextBool() ? 127 : 0), at);
                        break;
                    case 6:
                        f.send (juce::MidiMessage::pitchWheel (channel, random.nextInt (16384)), at);
                        break;
                    default:
                        f.send (juce::MidiMessage::channelPressureChange (channel, note), at);
                        break;
                }
            }

            f.renderBlock (blockSize);
        }

        EXPECT_GT (f.log().peak, 0.0f);
        EXPECT_TRUE (fallsSilent (f));
        EXPECT_TRUE (healthy (f.log()));
    }
}

// Every combination of every parameter at its minimum or maximum, switched
// block after block under a sounding chord, and host values outside 0..1
// (which the parameters clamp).
TEST (HostMisbehaviour, EveryParameterAtItsExtremes)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        ProcessorFixture f (rate, 480, channels);
        const auto parameters = parametersOf (f.processor);
        ASSERT_EQ (parameters.size(), 8u);

        chordOn (f);
        for (int combination = 0; combination < 256; ++combination)
        {
            for (size_t i = 0; i < parameters.size(); ++i)
            {
                const bool high = (combination >> i) & 1;
                // Every fourth combination overshoots the normalised range.
                const float overshoot = combination % 4 == 3 ? 0.5f : 0.0f;
                parameters[i]->setValueNotifyingHost (high ? 1.0f + overshoot : 0.0f - overshoot);
            }
            EXPECT_TRUE (parametersInRange (f.processor));
            f.render (3 * 480);
        }

        EXPECT_TRUE (healthy (f.log()));
        EXPECT_GT (f.log().peak, 0.05f);
        EXPECT_TRUE (fallsSilent (f));
    }
}

// Automation at audio rate: every parameter moves before every sample, with
// random values, sudden jumps between the ends of its range, and a full-range
// square wave on the volume and the drive.
TEST (HostMisbehaviour, AutomationAtAudioRate)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        ProcessorFixture f (rate, 1, channels);
        const auto parameters = parametersOf (f.processor);
        juce::Random random (31);

        chordOn (f);
        for (int sample = 0; sample < (int) (0.5 * rate); ++sample)
        {
            for (auto* p : parameters)
            {
                const int pick = random.nextInt (10);
                p->setValueNotifyingHost (pick == 0 ? 0.0f : pick == 1 ? 1.0f : random.nextFloat());
            }

            const float square = (sample / 24) % 2 == 0 ? 0.0f : 1.0f;
            f.processor.apvts.getParameter ("volume")->setValueNotifyingHost (square);
            f.processor.apvts.getParameter ("drive")->setValueNotifyingHost (1.0f - square);

            f.renderBlock (1);
        }

        EXPECT_TRUE (parametersInRange (f.processor));
        EXPECT_TRUE (healthy (f.log()));
        EXPECT_GT (f.log().peak, 0.05f);

        // Back to ordinary blocks: the notes still end.
        f.setBlockSize (256);
        EXPECT_TRUE (fallsSilent (f));
    }
}
