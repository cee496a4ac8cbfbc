#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

// A saved state holds each parameter's natural value; restoring converts it
// to the host's 0..1 scale and back through the parameter's snapping. Every
// value a parameter can hold must survive that trip unchanged, or a project
// reopened after automation left a knob anywhere comes back a step off.
// Tone is the one exception: its 0.0001 Hz grid is finer than a float
// resolves at hundreds of hertz, so it may come back one float step away, a
// millionth of its value at most and far below hearing.
namespace
{
bool restoresWellEnough (const juce::String& id, float held, float restored)
{
    if (id == "tone")
        return std::abs (restored - held) <= held * 1.0e-6f;

    return restored == held;
}
} // namespace

TEST (StateRestoreExactness, EveryValueAParameterCanHoldRestoresToItself)
{
    StringProcessor processor;
    juce::Random random (11);

    for (auto* raw : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (raw);
        SCOPED_TRACE (parameter->getParameterID().toStdString());
        int mismatches = 0;
        float firstBad = 0.0f, firstBadRestored = 0.0f;

        for (int i = 0; i <= 200000; ++i)
        {
            // The ends, an even sweep, and random positions between.
            const float x = i <= 100000 ? (float) i / 100000.0f : random.nextFloat();
            const float held = parameter->convertFrom0to1 (x);
            const float restored = parameter->convertFrom0to1 (parameter->convertTo0to1 (held));

            if (! restoresWellEnough (parameter->getParameterID(), held, restored) && mismatches++ == 0)
            {
                firstBad = held;
                firstBadRestored = restored;
            }
        }

        EXPECT_EQ (mismatches, 0) << "e.g. " << firstBad << " restores as " << firstBadRestored;
    }
}

// The same through the real save and restore, for values a host's automation
// can leave behind.
TEST (StateRestoreExactness, SavedStatesRestoreExactlyAfterArbitraryAutomation)
{
    StringProcessor processor;
    juce::Random random (12);
    int mismatches = 0;

    for (int round = 0; round < 300; ++round)
    {
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (random.nextFloat());

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        StringProcessor fresh;
        fresh.setStateInformation (saved.getData(), (int) saved.getSize());

        for (auto* p : processor.getParameters())
        {
            const auto& id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
            if (! restoresWellEnough (id, processor.apvts.getRawParameterValue (id)->load(),
                                      fresh.apvts.getRawParameterValue (id)->load()))
                ++mismatches;
        }
    }

    EXPECT_EQ (mismatches, 0);
}
