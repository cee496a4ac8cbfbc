#pragma once

#include "plugin/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/BufferMatch.h"
#include "support/ProcessorSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

// Drives a StringProcessor the way an arbitrary host might, checking every
// block it renders: finite, within a sane bound, and rendered without touching
// the heap.
namespace vyr::test
{
inline std::unique_ptr<StringProcessor> makeProcessor (int outputChannels)
{
    auto processor = std::make_unique<StringProcessor>();
    EXPECT_TRUE (setOutputChannels (*processor, outputChannels));
    return processor;
}

inline int activeVoices (StringProcessor& processor)
{
    int count = 0;
    for (int i = 0; i < processor.synth.getNumVoices(); ++i)
        count += processor.synth.getVoice (i)->isVoiceActive() ? 1 : 0;
    return count;
}

// Everything a run of blocks has shown so far.
struct BlockLog
{
    bool allFinite = true;
    float peak = 0.0f;
    std::size_t allocations = 0, deallocations = 0;
    int blocks = 0;

    void expectHealthy() const
    {
        EXPECT_TRUE (allFinite);
        EXPECT_LE (peak, saneBound);
        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (deallocations, 0u);
    }
};

// One processBlock call, counted and checked.
inline void processChecked (StringProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                            BlockLog& log)
{
    {
        ScopedAllocationCounter counter;
        processor.processBlock (buffer, midi);
        log.allocations += counter.allocations();
        log.deallocations += counter.deallocations();
    }

    ++log.blocks;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float* data = buffer.getReadPointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            if (! std::isfinite (data[i]))
                log.allFinite = false;
            else
                log.peak = std::max (log.peak, std::abs (data[i]));
        }
    }
}

// Renders `blocks` blocks, delivering what `midi` holds with the first.
inline void renderBlocks (StringProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                          int blocks, BlockLog& log)
{
    for (int b = 0; b < blocks; ++b)
    {
        processChecked (processor, buffer, midi, log);
        midi.clear();
    }
}

// A host fault that must not change a single sample: a clean processor and a
// disturbed one get the same notes and settings block after block, and the
// disturbed one also gets what the misbehaving host does to it.
struct Disturbance
{
    int channels = 2;       // the output layout of both processors
    int bufferChannels = 2; // the disturbed processor's buffer; extras must come back silent
    int blockSize = 512;
    int blocks = 100;

    // The notes and settings both processors get before their block.
    std::function<void (int block, StringProcessor&, juce::MidiBuffer&)> play;

    // What only the disturbed processor gets, after `play` and before its block.
    std::function<void (int block, StringProcessor&, juce::AudioBuffer<float>&, juce::MidiBuffer&, BlockLog&)> disturb;
};

struct DisturbedRun
{
    std::unique_ptr<StringProcessor> clean, disturbed;
    juce::AudioBuffer<float> cleanBuffer, disturbedBuffer;
    juce::MidiBuffer midi;
    BlockLog cleanLog, disturbedLog;
};

// Renders both and fails at the first block where the disturbed processor's
// declared channels or its meter differ from the clean one's, or where it
// leaves a sample in a channel it does not own.
inline DisturbedRun renderCleanAndDisturbed (const Disturbance& d)
{
    DisturbedRun run;
    run.clean = makeProcessor (d.channels);
    run.disturbed = makeProcessor (d.channels);
    run.clean->prepareToPlay (48000.0, d.blockSize);
    run.disturbed->prepareToPlay (48000.0, d.blockSize);
    run.cleanBuffer.setSize (d.channels, d.blockSize);
    run.disturbedBuffer.setSize (d.bufferChannels, d.blockSize);
    juce::MidiBuffer cleanMidi;
    cleanMidi.ensureSize (1 << 16);
    run.midi.ensureSize (1 << 16); // hosts hand over a preallocated event list

    for (int block = 0; block < d.blocks; ++block)
    {
        if (d.play)
        {
            d.play (block, *run.clean, cleanMidi);
            d.play (block, *run.disturbed, run.midi);
        }
        if (d.disturb)
            d.disturb (block, *run.disturbed, run.disturbedBuffer, run.midi, run.disturbedLog);

        processChecked (*run.clean, run.cleanBuffer, cleanMidi, run.cleanLog);
        processChecked (*run.disturbed, run.disturbedBuffer, run.midi, run.disturbedLog);
        cleanMidi.clear();
        run.midi.clear();

        const Samples rendered (run.disturbedBuffer);
        const bool same = samplesMatch (rendered.channels (0, d.channels), run.cleanBuffer) &&
                          exactSilence (rendered.channels (d.channels, d.bufferChannels)) &&
                          run.disturbed->meterLevels[1].load() == run.clean->meterLevels[1].load();
        if (! same)
        {
            EXPECT_TRUE (samplesMatch (rendered.channels (0, d.channels), run.cleanBuffer)) << "block " << block;
            EXPECT_TRUE (exactSilence (rendered.channels (d.channels, d.bufferChannels))) << "block " << block;
            EXPECT_EQ (run.disturbed->meterLevels[1].load(), run.clean->meterLevels[1].load()) << "block " << block;
            break;
        }
    }

    return run;
}
} // namespace vyr::test
