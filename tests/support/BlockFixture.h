#pragma once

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

// Drives any juce::AudioProcessor the way a host does: our own processor or
// a plug-in loaded from disk through the hosting library alike. An output
// layout, a rate and a block size, MIDI events at given samples, blocks of
// one size or of sizes that vary, and every block looked at as it comes out
// (finite or not, its peak). It judges nothing and uses no test framework,
// so the tests and a fuzz target drive a processor through the same code.
namespace vyr::test
{
// What a run of blocks showed.
struct RenderLog
{
    bool allFinite = true;
    float peak = 0.0f; // the largest finite magnitude
    // Heap calls made by the thread inside the processor's render calls.
    // Counted only by a fixture whose executable links the allocation
    // counter (ProcessorFixture); the plain BlockFixture leaves them at 0.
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

class BlockFixture
{
public:
    // Gives `processor` a mono or stereo output, prepares it at `sampleRate`
    // and promises blocks of at most `blockSize`, which is also the size
    // render() cuts its samples into. The processor must outlive the fixture.
    BlockFixture (juce::AudioProcessor& processor, double sampleRate, int blockSize, int channels) :
        BlockFixture (processor, notPrepared, blockSize, channels)
    {
        prepare (sampleRate, blockSize);
    }

    // One that is never prepared, as a careless host may start processing.
    struct NotPrepared
    {
    };
    static constexpr NotPrepared notPrepared {};

    BlockFixture (juce::AudioProcessor& processor, NotPrepared, int blockSize, int channels) :
        driven (processor), size (blockSize)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));

        // Not something a test can carry on from: every render would then run
        // in a layout other than the one it asked for.
        if (! driven.setBusesLayout (layout))
            throw std::invalid_argument ("the processor refuses a " + std::to_string (channels) + "-channel output");

        // A host's buffer holds the wider side of the processor, inputs or
        // outputs; an instrument has no inputs.
        buffer.setSize (std::max (driven.getTotalNumInputChannels(), driven.getTotalNumOutputChannels()), blockSize);
        buffer.clear();

        // Hosts hand over a preallocated event list, with room for whatever
        // the processor adds to it (our on-screen keyboard's notes).
        midi.ensureSize (1 << 18);
        delivered.ensureSize (1 << 18);
    }

    // A host stops playback before it lets go of a plug-in. A hosted
    // instance prepared again without this keeps its old state, because the
    // wrappers skip a prepareToPlay that changes nothing.
    virtual ~BlockFixture()
    {
        if (prepared)
            driven.releaseResources();
    }

    BlockFixture (const BlockFixture&) = delete;
    BlockFixture& operator= (const BlockFixture&) = delete;

    // prepareToPlay again, as a host does for a new rate or block size.
    void prepare (double sampleRate, int blockSize)
    {
        rate = sampleRate;
        size = blockSize;
        driven.setRateAndBufferSizeDetails (sampleRate, blockSize);
        driven.prepareToPlay (sampleRate, blockSize);
        prepared = true;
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

    int blockSize() const noexcept { return size; }
    int samplesIn (double seconds) const noexcept { return (int) std::lround (seconds * rate); }

    // The buffer the next block is rendered in, as the last one left it. A
    // test may fill it with what a host leaves there; none of it may get
    // through.
    juce::AudioBuffer<float>& hostBuffer() noexcept { return buffer; }

    // The events the last block delivered, before the processor added any of
    // its own to them.
    const juce::MidiBuffer& deliveredMidi() const noexcept { return delivered; }

    // Everything rendered since construction.
    const RenderLog& log() const noexcept { return totals; }

protected:
    // The processor's own call for one block. A fixture that can count the
    // heap calls made inside it puts them in `block`.
    virtual void process (juce::AudioBuffer<float>& audio, juce::MidiBuffer& events, RenderLog& block)
    {
        juce::ignoreUnused (block);
        driven.processBlock (audio, events);
    }

    Rendered startRun() const
    {
        Rendered out;
        out.audio.resize ((size_t) buffer.getNumChannels());
        return out;
    }

    void processNextBlock (int numSamples, RenderLog& log, std::vector<std::vector<float>>* audio)
    {
        buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
        RenderLog block;
        process (buffer, takeEvents (numSamples, 0), block);
        finishBlock (buffer, 0, numSamples, block, log, audio);
    }

    // The pending events due in the next `numSamples`, from sample `offset`
    // on; also kept as deliveredMidi().
    juce::MidiBuffer& takeEvents (int numSamples, int offset)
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
        return midi;
    }

    // Moves the position past samples [start, start + numSamples) of `b`,
    // which a block has just rendered, looks at them and keeps them in
    // `audio` if given.
    void finishBlock (const juce::AudioBuffer<float>& b, int start, int numSamples, RenderLog& block, RenderLog& log,
                      std::vector<std::vector<float>>* audio)
    {
        position += numSamples;
        inspect (b, start, numSamples, block, audio);
        log.add (block);
        totals.add (block);
    }

    static bool isExactSilence (const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (b.getSample (ch, i) != 0.0f)
                    return false;
        return true;
    }

    juce::AudioProcessor& driven; // ours or a hosted instance
    int size;
    juce::AudioBuffer<float> buffer;

private:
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

    double rate = 0.0;
    bool prepared = false;
    juce::MidiBuffer midi, delivered;
    std::multimap<juce::int64, juce::MidiMessage> pending; // a multimap keeps equal keys in insertion order
    juce::int64 position = 0;
    RenderLog totals;
};
} // namespace vyr::test
