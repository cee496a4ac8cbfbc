#pragma once

#include "support/PluginTables.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

// Setting up a processor and reading its parameters the way a host would,
// for any processor that keeps its parameters in a value-tree state.
namespace vyr::test
{
// Eight voices at full velocity through the drive and +6 dB of volume stay
// well below this; anything above it is a blast no musician asked for.
constexpr float saneBound = 4.0f;

// A run of blocks that gave only finite samples within saneBound and never
// touched the heap on the audio thread. `Log` is what a processor fixture
// reports (support/ProcessorFixture.h).
template <typename Log>::testing::AssertionResult healthy (const Log& log)
{
    if (! log.allFinite)
        return ::testing::AssertionFailure() << "a sample is not finite";

    if (log.peak > saneBound)
        return ::testing::AssertionFailure() << "the peak is " << log.peak << ", above " << saneBound;

    if (log.allocations != 0 || log.deallocations != 0)
        return ::testing::AssertionFailure() << log.allocations << " allocation(s) and " << log.deallocations
                                             << " deallocation(s) on the audio thread";

    return ::testing::AssertionSuccess();
}

// Sets a parameter to a natural value through its 0..1 host scale, as
// automation does: the value the audio code then reads is the snapped one.
inline void setParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id, float naturalValue)
{
    auto* parameter = state.getParameter (id);
    if (parameter == nullptr)
    {
        ADD_FAILURE() << "no parameter " << id;
        return;
    }
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (naturalValue));
}

template <typename Processor> void setParameter (Processor& processor, const juce::String& id, float naturalValue)
{
    setParameter (processor.apvts, id, naturalValue);
}

// Every parameter away from its default (and from every factory program), so
// that a value which is kept, reset or restored shows which it was.
template <typename Processor> void moveEveryParameterElsewhere (Processor& processor)
{
    for (const auto& row : parameterTable)
        setParameter (processor, row.id, row.elsewhere);
}

// The natural value of every parameter as the audio code reads it, by id.
inline std::map<juce::String, float> naturalValues (juce::AudioProcessorValueTreeState& state)
{
    std::map<juce::String, float> values;
    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = state.getRawParameterValue (ranged->getParameterID())->load();
    return values;
}

template <typename Processor> std::map<juce::String, float> naturalValues (Processor& processor)
{
    return naturalValues (processor.apvts);
}

// Every parameter holds a finite natural value inside its range, and the host
// sees it inside 0..1. Safe to call from any thread.
inline ::testing::AssertionResult parametersInRange (juce::AudioProcessorValueTreeState& state)
{
    for (auto* parameter : state.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const float value = state.getRawParameterValue (ranged->getParameterID())->load();
        const auto& range = ranged->getNormalisableRange();
        const float normalised = ranged->getValue();

        if (! (std::isfinite (value) && value >= range.start && value <= range.end))
            return ::testing::AssertionFailure() << ranged->getParameterID() << " holds " << value << ", outside "
                                                 << range.start << " .. " << range.end;

        if (! (normalised >= 0.0f && normalised <= 1.0f))
            return ::testing::AssertionFailure()
                   << ranged->getParameterID() << " shows the host " << normalised << ", outside 0 .. 1";
    }

    return ::testing::AssertionSuccess();
}

template <typename Processor>::testing::AssertionResult parametersInRange (Processor& processor)
{
    return parametersInRange (processor.apvts);
}
} // namespace vyr::test
