#pragma once

#include "plugin/PluginProcessor.h"
#include "plugin/StringVoice.h"
#include "support/AllocationCounter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// Drives a StringProcessor the way a host does: an output layout, a rate and
// a block size, MIDI events at given samples, blocks of one size or of sizes
// that vary, and every block looked at as it comes out (finite or not, its
// peak, whether the audio thread touched the heap). It judges nothing and
// uses no test framework, so the tests and a fuzz target drive the processor
// through the same code.
namespace vyr::test
{
// What a run of blocks showed.
struct RenderLog
{
    bool allFinite = true;
    float peak = 0.0f; // the largest finite magnitude
    // Heap calls made by the thread inside the processor's render calls.
    std::size_t allocations = 0, deallocations = 0;

    void add (const RenderLog& other) noexcept
    {
        allFinite = allFinite && other.allFinite;
        peak = std::max (peak, other.peak);
        allocations += other.allocations;
        deallocations += other.deallocations;
    }
};

// A run's samples, one vector per channel of the host's buffer, and its log.
struct Rendered : RenderLog
{
    std::vector<std::vector<float>> audio;

    // The next run of the same channels, after this one.
    void append (const Rendered& next)
    {
        add (next);
        audio.resize (std::max (audio.size(), next.audio.size()));
        for (size_t ch = 0; ch < next.audio.size(); ++ch)
            audio[ch].insert (audio[ch].end(), next.audio[ch].begin(), next.audio[ch].end());
    }
};

class ProcessorFixture
{
public:
    // A processor with a mono or stereo output, prepared at `sampleRate`,
    // promised blocks of at most `blockSize`, which is also the size render()
    // cuts its samples into.
    explicit ProcessorFixture (double sampleRate = 48000.0, int blockSize = 512, int channels = 2) :
        ProcessorFixture (notPrepared, blockSize, channels)
    {
        prepare (sampleRate, blockSize);
    }

    // One that is never prepared, as a careless host may start processing.
    struct NotPrepared
    {
    };
    static constexpr NotPrepared notPrepared {};

    ProcessorFixture (NotPrepared, int blockSize, int channels) : size (blockSize), buffer (channels, blockSize)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));

        // Not something a test can carry on from: every render would then run
        // in a layout other than the one it asked for.
        if (! processor.setBusesLayout (layout))
            throw std::invalid_argument ("the processor refuses a " + std::to_string (channels) + "-channel output");

        // Hosts hand over a preallocated event list, with room for the
        // on-screen keyboard's notes that the processor adds to it.
        midi.ensureSize (1 << 18);
        delivered.ensureSize (1 << 18);
        buffer.clear();
    }

    // prepareToPlay again, as a host does for a new rate or block size.
    void prepare (double sampleRate, int blockSize)
    {
        rate = sampleRate;
        size = blockSize;
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // The size render() cuts its samples into from now on, without telling
    // the processor: hosts send other sizes than they promised.
    void setBlockSize (int blockSize) noexcept { size = blockSize; }

    // A host buffer of more or fewer channels than the layout; those beyond
    // the layout are not the processor's to fill.
    void setBufferChannels (int channels) { buffer.setSize (channels, size); }

    // Events `at` samples from the current position, delivered with the block
    // that holds that sample (or with an empty call made exactly there).
    // Events on the same sample arrive in the order they were given.
    void noteOn (int note, int velocity, int at = 0, int channel = 1)
    {
        send (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), at);
    }

    void noteOff (int note, int at = 0, int channel = 1) { send (juce::MidiMessage::noteOff (channel, note), at); }

    void send (const juce::MidiMessage& message, int at = 0) { pending.emplace (position + at, message); }

    // One processBlock call of `numSamples` (0 for the empty calls some hosts
    // make), in the buffer as the previous call left it.
    Rendered renderBlock (int numSamples)
    {
        auto out = startRun();
        processNextBlock (numSamples, out, &out.audio);
        return out;
    }

    // Exactly `numSamples`, in blocks of the block size (the last one shorter).
    Rendered render (int numSamples)
    {
        return render (numSamples, [this] { return size; });
    }

    // Exactly `numSamples`, each block as long as `nextBlockSize` says (cut
    // short at the end). A size of 0 makes an empty call.
    Rendered render (int numSamples, const std::function<int()>& nextBlockSize)
    {
        auto out = startRun();
        for (int done = 0; done < numSamples;)
        {
            const int n = std::min (nextBlockSize(), numSamples - done);
            processNextBlock (n, out, &out.audio);
            done += n;
        }
        return out;
    }

    // Blocks of the block size until one is exact silence in every channel
    // with every voice idle; returns the samples rendered, that block
    // included, or -1 if that did not happen within `limit` samples.
    int renderUntilSilent (int limit)
    {
        RenderLog log;
        for (int rendered = 0; rendered < limit;)
        {
            processNextBlock (size, log, nullptr);
            rendered += size;

            if (activeVoices() == 0 && isExactSilence (buffer))
                return rendered;
        }
        return -1;
    }

    // The processor's synthesiser alone, the voices before the ensemble, the
    // drive, the DC blocker and the volume, which stand still meanwhile:
    // adds them to samples [startSample, startSample + numSamples) of
    // `target`, with the events due in that range.
    void renderVoices (juce::AudioBuffer<float>& target, int startSample, int numSamples)
    {
        RenderLog log;
        renderVoices (target, startSample, numSamples, log, nullptr);
    }

    // The voices alone for `numSamples` from silence, in blocks of the block
    // size, each started from zero as processBlock does.
    Rendered renderVoices (int numSamples)
    {
        auto out = startRun();
        for (int done = 0; done < numSamples;)
        {
            const int n = std::min (size, numSamples - done);
            buffer.setSize (buffer.getNumChannels(), n, false, false, true);
            buffer.clear();
            renderVoices (buffer, 0, n, out, &out.audio);
            done += n;
        }
        return out;
    }

    int blockSize() const noexcept { return size; }
    int samplesIn (double seconds) const noexcept { return (int) std::lround (seconds * rate); }

    // The buffer the next block is rendered in, as the last one left it. A
    // test may fill it with what a host leaves there; none of it may get
    // through.
    juce::AudioBuffer<float>& hostBuffer() noexcept { return buffer; }

    // The events the last block delivered, before the processor added the
    // on-screen keyboard's to them.
    const juce::MidiBuffer& deliveredMidi() const noexcept { return delivered; }

    // Everything rendered since construction.
    const RenderLog& log() const noexcept { return totals; }

    int activeVoices() const
    {
        int count = 0;
        for (int i = 0; i < processor.synth.getNumVoices(); ++i)
            count += processor.synth.getVoice (i)->isVoiceActive() ? 1 : 0;
        return count;
    }

    StringVoice& voice (int index) { return dynamic_cast<StringVoice&> (*processor.synth.getVoice (index)); }

    // The voice sounding `note`, or nullptr.
    StringVoice* voicePlaying (int note)
    {
        for (int i = 0; i < processor.synth.getNumVoices(); ++i)
            if (processor.synth.getVoice (i)->getCurrentlyPlayingNote() == note)
                return &voice (i);
        return nullptr;
    }

    StringProcessor processor;

private:
    Rendered startRun() const
    {
        Rendered out;
        out.audio.resize ((size_t) buffer.getNumChannels());
        return out;
    }

    // The pending events due in the next `numSamples`, into `midi` from
    // sample `offset` on.
    void takeEvents (int numSamples, int offset)
    {
        midi.clear();
        delivered.clear();

        auto due = pending.begin();
        while (due != pending.end() &&
               (due->first < position + numSamples || (numSamples == 0 && due->first == position)))
            ++due;

        // A MidiBuffer finds each new event's place by walking from its start
        // past every event not later than it. Added one sample at a time from
        // the last sample back, each event walks only past those on its own
        // sample, which keep their order, instead of past all of them.
        for (auto sampleEnd = due; sampleEnd != pending.begin();)
        {
            auto sampleStart = std::prev (sampleEnd);
            while (sampleStart != pending.begin() && std::prev (sampleStart)->first == sampleStart->first)
                --sampleStart;

            for (auto event = sampleStart; event != sampleEnd; ++event)
            {
                const int at = offset + (int) (event->first - position);
                midi.addEvent (event->second, at);
                delivered.addEvent (event->second, at);
            }

            sampleEnd = sampleStart;
        }

        pending.erase (pending.begin(), due);
    }

    void processNextBlock (int numSamples, RenderLog& log, std::vector<std::vector<float>>* audio)
    {
        buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
        takeEvents (numSamples, 0);

        RenderLog block;
        {
            ScopedAllocationCounter counter;
            processor.processBlock (buffer, midi);
            block.allocations = counter.allocations();
            block.deallocations = counter.deallocations();
        }

        position += numSamples;
        inspect (buffer, 0, numSamples, block, audio);
        log.add (block);
        totals.add (block);
    }

    void renderVoices (juce::AudioBuffer<float>& target, int startSample, int numSamples, RenderLog& log,
                       std::vector<std::vector<float>>* audio)
    {
        takeEvents (numSamples, startSample);

        RenderLog block;
        {
            ScopedAllocationCounter counter;
            juce::ScopedNoDenormals noDenormals;
            processor.synth.renderNextBlock (target, midi, startSample, numSamples);
            block.allocations = counter.allocations();
            block.deallocations = counter.deallocations();
        }

        position += numSamples;
        inspect (target, startSample, numSamples, block, audio);
        log.add (block);
        totals.add (block);
    }

    // Looks at samples [start, start + numSamples) of every channel of `b` and
    // keeps them in `audio` if given.
    static void inspect (const juce::AudioBuffer<float>& b, int start, int numSamples, RenderLog& block,
                         std::vector<std::vector<float>>* audio)
    {
        if (numSamples == 0)
            return;

        for (int ch = 0; ch < b.getNumChannels(); ++ch)
        {
            const float* data = b.getReadPointer (ch, start);
            for (int i = 0; i < numSamples; ++i)
            {
                if (std::isfinite (data[i]))
                    block.peak = std::max (block.peak, std::abs (data[i]));
                else
                    block.allFinite = false;
            }

            if (audio != nullptr && (size_t) ch < audio->size())
                (*audio)[(size_t) ch].insert ((*audio)[(size_t) ch].end(), data, data + numSamples);
        }
    }

    static bool isExactSilence (const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (b.getSample (ch, i) != 0.0f)
                    return false;
        return true;
    }

    double rate = 0.0;
    int size;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi, delivered;
    std::multimap<juce::int64, juce::MidiMessage> pending; // a multimap keeps equal keys in insertion order
    juce::int64 position = 0;
    RenderLog totals;
};
} // namespace vyr::test
