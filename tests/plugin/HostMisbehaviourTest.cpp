#include "HostDriver.h"

#include <vector>

using namespace vyr::test;

namespace
{
constexpr double rate = 48000.0;

// Releases every note with the shortest release and reports whether the
// output then becomes exact silence within two seconds.
bool fallsSilent (StringProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, BlockLog& log)
{
    setParameter (processor, "release", 0.01f);
    for (int channel = 1; channel <= 16; ++channel)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 0), 0); // sustain pedal up
        midi.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
    }

    for (int waited = 0; waited < (int) (2.0 * rate); waited += buffer.getNumSamples())
    {
        processChecked (processor, buffer, midi, log);
        midi.clear();
        if (activeVoices (processor) == 0 && exactSilence (buffer))
            return processor.meterLevels[1].load() == 0.0f;
    }

    return false;
}

std::vector<juce::RangedAudioParameter*> parametersOf (StringProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> result;
    for (auto* p : processor.getParameters())
        result.push_back (dynamic_cast<juce::RangedAudioParameter*> (p));
    return result;
}

void chordOn (juce::MidiBuffer& midi)
{
    for (const int note : { 45, 57, 64, 69, 76 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
}

// The chord at `onBlock`, all notes off at `offBlock`.
auto chordBetween (int onBlock, int offBlock)
{
    return [=] (int block, StringProcessor&, juce::MidiBuffer& midi)
    {
        if (block == onBlock)
            chordOn (midi);
        if (block == offBlock)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    };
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
        auto processor = makeProcessor (channels);
        juce::AudioBuffer<float> buffer (channels, 512);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        BlockLog unprepared;

        chordOn (midi);
        renderBlocks (*processor, buffer, midi, 50, unprepared);
        unprepared.expectHealthy();
        EXPECT_TRUE (fallsSilent (*processor, buffer, midi, unprepared));

        processor->prepareToPlay (rate, 512);
        BlockLog prepared;
        chordOn (midi);
        renderBlocks (*processor, buffer, midi, 50, prepared);
        EXPECT_GT (prepared.peak, 0.05f);
        EXPECT_TRUE (fallsSilent (*processor, buffer, midi, prepared));
        prepared.expectHealthy();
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
        std::function<void (DisturbedRun&)> afterwards;
    };

    const auto releaseResourcesMidNote = [] (int channels)
    {
        Disturbance d;
        d.channels = d.bufferChannels = channels;
        d.blockSize = 256;
        d.blocks = 300;
        d.play = [] (int block, StringProcessor&, juce::MidiBuffer& midi)
        {
            if (block == 0 || block == 150)
                chordOn (midi);
            if (block == 100)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        };
        d.disturb = [] (int block, StringProcessor& p, juce::AudioBuffer<float>&, juce::MidiBuffer&, BlockLog&)
        {
            if (block == 40 || block == 41 || block == 110 || block == 200)
                p.releaseResources();
        };
        return d;
    };

    // And the usual cycle after it still works.
    const auto prepareAgainAndPlay = [] (DisturbedRun& run)
    {
        auto& processor = *run.disturbed;
        processor.releaseResources();
        processor.prepareToPlay (96000.0, 256);
        BlockLog again;
        chordOn (run.midi);
        renderBlocks (processor, run.disturbedBuffer, run.midi, 100, again);
        EXPECT_GT (again.peak, 0.05f);
        EXPECT_TRUE (fallsSilent (processor, run.disturbedBuffer, run.midi, again));
        again.expectHealthy();
    };

    const auto widerBuffer = [] (int layoutChannels, int bufferChannels)
    {
        Disturbance d;
        d.channels = layoutChannels;
        d.bufferChannels = bufferChannels;
        d.play = chordBetween (0, 60);
        d.disturb = [junk = juce::Random (5)] (int, StringProcessor&, juce::AudioBuffer<float>& buffer,
                                               juce::MidiBuffer&, BlockLog&) mutable
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, junk.nextFloat() - 0.5f);
        };
        return d;
    };

    Disturbance strayNoteOffs;
    strayNoteOffs.blocks = 60;
    strayNoteOffs.play = [] (int block, StringProcessor&, juce::MidiBuffer& midi)
    {
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    };
    strayNoteOffs.disturb =
        [] (int block, StringProcessor&, juce::AudioBuffer<float>&, juce::MidiBuffer& midi, BlockLog&)
    {
        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                if (channel != 1 || note != 60)
                    midi.addEvent (block % 2 == 0 ? juce::MidiMessage::noteOff (channel, note)
                                                  : juce::MidiMessage::noteOn (channel, note, (juce::uint8) 0),
                                   (channel * 31 + note) % 512);
    };

    Disturbance notesBeyondSevenBits;
    notesBeyondSevenBits.play = chordBetween (0, -1);
    notesBeyondSevenBits.disturb =
        [] (int block, StringProcessor&, juce::AudioBuffer<float>&, juce::MidiBuffer& midi, BlockLog&)
    {
        if (block >= 50)
            return;

        for (int status = 0x90; status <= 0x9f; ++status)
        {
            const int note = 128 + (block * 16 + status) % 128;
            const juce::uint8 on[] = { (juce::uint8) status, (juce::uint8) note, 100 };
            const juce::uint8 off[] = { (juce::uint8) (status - 0x10), (juce::uint8) (255 - note + 128), 0 };
            midi.addEvent (on, 3, (status - 0x90) * 16);
            midi.addEvent (off, 3, 300 + (status - 0x90) * 8);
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

        EXPECT_GT (run.cleanLog.peak, 0.05f);
        run.cleanLog.expectHealthy();
        run.disturbedLog.expectHealthy();
        if (c.voicesAtTheEnd >= 0)
            EXPECT_EQ (activeVoices (*run.disturbed), c.voicesAtTheEnd);
        if (c.afterwards)
            c.afterwards (run);
    }
}

// Fewer channels than the layout, down to none at all: nothing is written
// outside the buffer, and what is written is finite and bounded.
TEST (HostMisbehaviour, ABufferWithFewerChannelsThanTheLayout)
{
    for (const int bufferChannels : { 1, 0 })
    {
        SCOPED_TRACE (bufferChannels);
        auto processor = makeProcessor (2);
        processor->prepareToPlay (rate, 512);
        juce::AudioBuffer<float> buffer (bufferChannels, 512);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        BlockLog log;

        chordOn (midi);
        renderBlocks (*processor, buffer, midi, 40, log);
        log.expectHealthy();
        if (bufferChannels == 0)
            EXPECT_EQ (processor->meterLevels[1].load(), 0.0f);
        else
            EXPECT_GT (log.peak, 0.05f);

        // With no channel to render into the voices do not advance; they end
        // once the host sends real blocks again.
        juce::AudioBuffer<float> stereo (2, 512);
        EXPECT_TRUE (fallsSilent (*processor, stereo, midi, log));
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
        auto processor = makeProcessor (2);
        processor->prepareToPlay (rate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (1 << 18); // hosts hand over a preallocated event list
        juce::Random random (2024);
        BlockLog log;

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
                        midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + note % 127)), at);
                        break;
                    case 3:
                    case 4:
                        midi.addEvent (juce::MidiMessage::noteOff (channel, note), at);
                        break;
                    case 5:
                        midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, random.nextBool() ? 127 : 0),
                                       at);
                        break;
                    case 6:
                        midi.addEvent (juce::MidiMessage::pitchWheel (channel, random.nextInt (16384)), at);
                        break;
                    default:
                        midi.addEvent (juce::MidiMessage::channelPressureChange (channel, note), at);
                        break;
                }
            }

            processChecked (*processor, buffer, midi, log);
            midi.clear();
        }

        EXPECT_GT (log.peak, 0.0f);
        EXPECT_TRUE (fallsSilent (*processor, buffer, midi, log));
        log.expectHealthy();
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
        auto processor = makeProcessor (channels);
        processor->prepareToPlay (rate, 480);
        const auto parameters = parametersOf (*processor);
        ASSERT_EQ (parameters.size(), 8u);
        juce::AudioBuffer<float> buffer (channels, 480);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        BlockLog log;

        chordOn (midi);
        for (int combination = 0; combination < 256; ++combination)
        {
            for (size_t i = 0; i < parameters.size(); ++i)
            {
                const bool high = (combination >> i) & 1;
                // Every fourth combination overshoots the normalised range.
                const float overshoot = combination % 4 == 3 ? 0.5f : 0.0f;
                parameters[i]->setValueNotifyingHost (high ? 1.0f + overshoot : 0.0f - overshoot);
            }
            EXPECT_TRUE (parametersInRange (*processor));
            renderBlocks (*processor, buffer, midi, 3, log);
        }

        log.expectHealthy();
        EXPECT_GT (log.peak, 0.05f);
        EXPECT_TRUE (fallsSilent (*processor, buffer, midi, log));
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
        auto processor = makeProcessor (channels);
        processor->prepareToPlay (rate, 1);
        const auto parameters = parametersOf (*processor);
        juce::AudioBuffer<float> buffer (channels, 1);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        juce::Random random (31);
        BlockLog log;

        chordOn (midi);
        for (int sample = 0; sample < (int) (0.5 * rate); ++sample)
        {
            for (auto* p : parameters)
            {
                const int pick = random.nextInt (10);
                p->setValueNotifyingHost (pick == 0 ? 0.0f : pick == 1 ? 1.0f : random.nextFloat());
            }

            const float square = (sample / 24) % 2 == 0 ? 0.0f : 1.0f;
            processor->apvts.getParameter ("volume")->setValueNotifyingHost (square);
            processor->apvts.getParameter ("drive")->setValueNotifyingHost (1.0f - square);

            processChecked (*processor, buffer, midi, log);
            midi.clear();
        }

        EXPECT_TRUE (parametersInRange (*processor));
        log.expectHealthy();
        EXPECT_GT (log.peak, 0.05f);

        // Back to ordinary blocks: the notes still end.
        buffer.setSize (channels, 256);
        EXPECT_TRUE (fallsSilent (*processor, buffer, midi, log));
    }
}
