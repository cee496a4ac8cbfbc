#pragma once

#include "plugin/PluginProcessor.h"
#include "plugin/StringVoice.h"
#include "support/AllocationCounter.h"
#include "support/BlockFixture.h"

// Our own StringProcessor, driven as a host does (support/BlockFixture.h),
// with what only an in-process test can see: whether the audio thread touched
// the heap in a block, the voices, and the synthesiser rendered on its own.
// The executable must link the allocation counter (AllocationCounter.cpp).
namespace vyr::test
{
// Constructed before the fixture that drives it, so the fixture can set it up.
struct OwnedStringProcessor
{
    StringProcessor processor;
};

class ProcessorFixture : public OwnedStringProcessor, public BlockFixture
{
public:
    // A processor with a mono or stereo output, prepared at `sampleRate`,
    // promised blocks of at most `blockSize`, which is also the size render()
    // cuts its samples into.
    explicit ProcessorFixture (double sampleRate = 48000.0, int blockSize = 512, int channels = 2) :
        BlockFixture (processor, sampleRate, blockSize, channels)
    {
    }

    ProcessorFixture (NotPrepared, int blockSize, int channels) :
        BlockFixture (processor, notPrepared, blockSize, channels)
    {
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

private:
    void process (juce::AudioBuffer<float>& audio, juce::MidiBuffer& events, RenderLog& block) override
    {
        ScopedAllocationCounter counter;
        processor.processBlock (audio, events);
        block.allocations = counter.allocations();
        block.deallocations = counter.deallocations();
    }

    void renderVoices (juce::AudioBuffer<float>& target, int startSample, int numSamples, RenderLog& log,
                       std::vector<std::vector<float>>* audio)
    {
        auto& events = takeEvents (numSamples, startSample);

        RenderLog block;
        {
            ScopedAllocationCounter counter;
            juce::ScopedNoDenormals noDenormals;
            processor.synth.renderNextBlock (target, events, startSample, numSamples);
            block.allocations = counter.allocations();
            block.deallocations = counter.deallocations();
        }

        finishBlock (target, startSample, numSamples, block, log, audio);
    }
};
} // namespace vyr::test
