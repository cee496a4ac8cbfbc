// processBlock cost at 48 kHz, stereo, 512-sample blocks. The real-time
// factor is seconds of audio rendered per second of CPU: 100 means one block
// takes a hundredth of its own duration.

#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void processBlockWithNotes (benchmark::State& state)
{
    const auto heldNotes = (int) state.range (0);

    juce::ScopedJuceInitialiser_GUI juce;
    StringProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < heldNotes; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * i, (juce::uint8) 100), 0);

    // Let the attacks finish so the measurement sees sustained notes.
    for (int i = 0; i < 200; ++i)
    {
        processor.processBlock (buffer, midi);
        midi.clear();
    }

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime_factor"] =
        benchmark::Counter (blockSize / sampleRate * (double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processBlockWithNotes)->ArgName ("notes")->Arg (0)->Arg (1)->Arg (8)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
