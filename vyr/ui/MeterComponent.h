#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

namespace vyr::ui
{
// A small vertical bar meter with a caption underneath. It polls one of the
// processor's three level slots every 33 ms, maps it to a 0..1 bar height,
// rises instantly and falls by a fifth of the gap per tick, and turns red near
// full scale.
//
// Readings: 0 shows slot 0 in decibels (teal), 2 shows slot 2 linearly as
// value / 18 (dark gold, never red), anything else shows slot 1 in decibels
// (amber). The decibel bar spans -60 dBFS (empty) to 0 dBFS (full).
class MeterComponent : public juce::Component, public juce::Timer
{
public:
    // The levels must outlive the meter: the processor outlives its editor.
    MeterComponent (const std::array<std::atomic<float>, 3>& levels, int reading, const juce::String& label);
    ~MeterComponent() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // The displayed level, in [0, 1] once the first tick has run.
    float getLevel() const noexcept { return level; }

    // Above this level the decibel bars turn `danger` (about -4.8 dBFS).
    static constexpr float dangerLevel = 0.92f;
    // Share of the remaining gap closed on each falling tick.
    static constexpr float fallFactor = 0.2f;
    static constexpr int refreshMs = 33;

private:
    const std::atomic<float>* source;
    int reading;
    juce::String label;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
} // namespace vyr::ui
