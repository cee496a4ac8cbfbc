#include "HostDriver.h"


#include <vector>

using namespace vyr::test;

namespace
{
constexpr double rate = 48000.0;

void renderBlocks (StringProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int blocks,
                   BlockLog& log)
{
    for (int b = 0; b < blocks; ++b)
    {
        processChecked (processor, buffer, midi, log);
        midi.clear();
    }
}

// Releases every note with the shortest release and reports whether the
// output then becomes exact silence within two seconds.
bool fallsSilent (StringProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, BlockLog& log)
{
    setNatural (processor, "release", 0.01f);
    for (int channel = 1; channel <= 16; ++channel)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 0), 0); // sustain pedal up
        midi.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
    }

    for (int waited = 0; waited < (int) (2.0 * rate); waited += buffer.getNumSamples())
    {
        processChecked (processor, buffer, midi, log);
        midi.clear();
        if (activeVoices (processor) == 0 && isExactSilence (buffer))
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

void expectParametersInRange (StringProcessor& processor)
{
    for (auto* p : parametersOf (processor))
    {
        const float value = processor.apvts.getRawParameterValue (p->getParameterID())->load();
        EXPECT_TRUE (std::isfinite (value)) << p->getParameterID();
        EXPECT_GE (value, p->getNormalisableRange().start) << p->getParameterID();
        EXPECT_LE (value, p->getNormalisableRange().end) << p->getParameterID();
    }
}

void chordOn (juce::MidiBuffer& midi)
{
    for (const int note : { 45, 57, 64, 69, 76 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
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

// releaseResources keeps everything in place (the processor holds nothing it
// could give back), so a host that keeps calling processBlock after it, even
// mid-note, hears exactly what it would have heard without the call.
TEST (HostMisbehaviour, ReleaseResourcesThenProcessBlockPlaysOnUnchanged)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        auto steady = makeProcessor (channels), released = makeProcessor (channels);
        steady->prepareToPlay (rate, 256);
        released->prepareToPlay (rate, 256);
        juce::AudioBuffer<float> a (channels, 256), b (channels, 256);
        juce::MidiBuffer midiA, midiB;
        midiA.ensureSize (1024);
        midiB.ensureSize (1024);
        BlockLog logA, logB;

        for (int block = 0; block < 300; ++block)
        {
            if (block == 0 || block == 150)
            {
                chordOn (midiA);
                chordOn (midiB);
            }
            if (block == 100)
            {
                midiA.addEvent (juce::MidiMessage::allNotesOff (1), 0);
                midiB.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            }
            if (block == 40 || block == 41 || block == 110 || block == 200)
                released->releaseResources();

            processChecked (*steady, a, midiA, logA);
            processChecked (*released, b, midiB, logB);
            midiA.clear();
            midiB.clear();

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "block " << block;
        }

        EXPECT_GT (logA.peak, 0.05f);
        logB.expectHealthy();

        // And the usual cycle after it still works.
        released->releaseResources();
        released->prepareToPlay (96000.0, 256);
        BlockLog again;
        chordOn (midiB);
        renderBlocks (*released, b, midiB, 100, again);
        EXPECT_GT (again.peak, 0.05f);
        EXPECT_TRUE (fallsSilent (*released, b, midiB, again));
        again.expectHealthy();
    }
}

// Some hosts hand over a buffer with more channels than the layout they
// agreed to, holding whatever they last put there. The declared channels
// must sound exactly as with a buffer of the right size, and the extra ones
// must come back silent: they are not the plug-in's to fill.
TEST (HostMisbehaviour, ABufferWithMoreChannelsThanTheLayout)
{

    struct Case
    {
        int layoutChannels, bufferChannels;
    };
    const Case cases[] = { { 2, 3 }, { 2, 4 }, { 2, 8 }, { 1, 2 }, { 1, 4 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.layoutChannels) + " declared, " + juce::String (c.bufferChannels) + " given");
        auto exact = makeProcessor (c.layoutChannels), wide = makeProcessor (c.layoutChannels);
        exact->prepareToPlay (rate, 512);
        wide->prepareToPlay (rate, 512);
        juce::AudioBuffer<float> a (c.layoutChannels, 512), b (c.bufferChannels, 512);
        juce::MidiBuffer midiA, midiB;
        midiA.ensureSize (1024);
        midiB.ensureSize (1024);
        BlockLog logA, logB;
        juce::Random junk (5);

        for (int block = 0; block < 100; ++block)
        {
            if (block == 0)
            {
                chordOn (midiA);
                chordOn (midiB);
            }
            if (block == 60)
            {
                midiA.addEvent (juce::MidiMessage::allNotesOff (1), 0);
                midiB.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            }

            for (int ch = 0; ch < c.bufferChannels; ++ch)
                for (int i = 0; i < 512; ++i)
                    b.setSample (ch, i, junk.nextFloat() - 0.5f);

            processChecked (*exact, a, midiA, logA);
            processChecked (*wide, b, midiB, logB);
            midiA.clear();
            midiB.clear();

            for (int ch = 0; ch < c.bufferChannels; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (b.getSample (ch, i), ch < c.layoutChannels ? a.getSample (ch, i) : 0.0f)
                        << "block " << block << ", channel " << ch << ", sample " << i;

            ASSERT_EQ (wide->meterLevels[1].load(), exact->meterLevels[1].load()) << "block " << block;
        }

        logB.expectHealthy();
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

// Note-offs for notes that were never played, on every channel and for every
// note (velocity-zero note-ons included), must leave the playing notes alone:
// the output is identical, sample for sample, to the same notes without them.
TEST (HostMisbehaviour, NoteOffsWithoutNoteOnsChangeNothing)
{
    auto clean = makeProcessor (2), noisy = makeProcessor (2);
    clean->prepareToPlay (rate, 512);
    noisy->prepareToPlay (rate, 512);
    juce::AudioBuffer<float> a (2, 512), b (2, 512);
    juce::MidiBuffer midiA, midiB;
    midiA.ensureSize (1 << 16);
    midiB.ensureSize (1 << 16);
    BlockLog logA, logB;

    for (int block = 0; block < 60; ++block)
    {
        if (block == 0)
        {
            midiA.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            midiB.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        }

        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                if (channel != 1 || note != 60)
                    midiB.addEvent (block % 2 == 0 ? juce::MidiMessage::noteOff (channel, note)
                                                   : juce::MidiMessage::noteOn (channel, note, (juce::uint8) 0),
                                    (channel * 31 + note) % 512);

        processChecked (*clean, a, midiA, logA);
        processChecked (*noisy, b, midiB, logB);
        midiA.clear();
        midiB.clear();

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "block " << block;
    }

    EXPECT_EQ (activeVoices (*noisy), 1);
    EXPECT_GT (logA.peak, 0.05f);
    logB.expectHealthy();
}

// MIDI carries note numbers in seven bits; a malformed stream can still put a
// larger byte there, on any channel. Such notes are not notes: they are
// ignored, so they neither sound nor take voices from the real ones. (The
// VST3 wrapper clamps event pitches itself; this is for MIDI that reaches
// processBlock by any other route.)
TEST (HostMisbehaviour, NotesOutsideTheMidiRangeAreIgnored)
{

    auto clean = makeProcessor (2), noisy = makeProcessor (2);
    clean->prepareToPlay (rate, 512);
    noisy->prepareToPlay (rate, 512);
    juce::AudioBuffer<float> a (2, 512), b (2, 512);
    juce::MidiBuffer midiA, midiB;
    midiA.ensureSize (1 << 16);
    midiB.ensureSize (1 << 16);
    BlockLog logA, logB;

    for (int block = 0; block < 100; ++block)
    {
        if (block == 0)
            for (auto* midi : { &midiA, &midiB })
                chordOn (*midi);

        if (block < 50)
            for (int status = 0x90; status <= 0x9f; ++status)
            {
                const int note = 128 + (block * 16 + status) % 128;
                const juce::uint8 on[] = { (juce::uint8) status, (juce::uint8) note, 100 };
                const juce::uint8 off[] = { (juce::uint8) (status - 0x10), (juce::uint8) (255 - note + 128), 0 };
                midiB.addEvent (on, 3, (status - 0x90) * 16);
                midiB.addEvent (off, 3, 300 + (status - 0x90) * 8);
            }

        processChecked (*clean, a, midiA, logA);
        processChecked (*noisy, b, midiB, logB);
        midiA.clear();
        midiB.clear();

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "block " << block;
    }

    EXPECT_GT (logA.peak, 0.05f);
    logB.expectHealthy();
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
            expectParametersInRange (*processor);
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

        expectParametersInRange (*processor);
        log.expectHealthy();
        EXPECT_GT (log.peak, 0.05f);

        // Back to ordinary blocks: the notes still end.
        buffer.setSize (channels, 256);
        EXPECT_TRUE (fallsSilent (*processor, buffer, midi, log));
    }
}
