#pragma once

#include "plugin/PluginProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Drives a StringProcessor the way an arbitrary host might, checking every
// block it renders: finite, within a sane bound, and rendered without touching
// the heap.
namespace vyr::test
{
// Eight voices at full velocity through the drive and +6 dB of volume stay
// well below this; anything above it is a blast no musician asked for.
constexpr float saneBound = 4.0f;

inline std::unique_ptr<StringProcessor> makeProcessor (int outputChannels)
{
    auto processor = std::make_unique<StringProcessor>();

    if (outputChannels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        EXPECT_TRUE (processor->setBusesLayout (mono));
    }

    return processor;
}

inline void setNatural (StringProcessor& processor, const char* id, float naturalValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (naturalValue));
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

inline bool isExactSilence (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (ch, i) != 0.0f)
                return false;
    return true;
}
} // namespace vyr::test
