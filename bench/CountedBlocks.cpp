// The in-process benchmark's blocks, for counting instructions under
// callgrind rather than timing them: the processor at 48 kHz, stereo, in
// 512-sample blocks, set up and played past its attacks as the benchmark does,
// then `blocks` blocks inside vyr_counted_blocks(), the one function
// bench/block-instructions.sh tells callgrind to count.
//
// Usage: vyr_counted_blocks rest|one|eight|events [BLOCKS]

#include "BenchMidi.h"
#include "plugin/PluginProcessor.h"
#include "vyr/simd/Targets.h"

#include <hwy/targets.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
} // namespace

// A C name, so the script can name it to callgrind; never inlined, so its
// cost is exactly the blocks'.
extern "C" __attribute__ ((noinline)) void
vyr_counted_blocks (StringProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int blocks)
{
    for (int i = 0; i < blocks; ++i)
        processor.processBlock (buffer, midi);
}

int main (int argc, char** argv)
{
    const char* const cases[] = { "rest", "one", "eight", "events" };
    const int heldNotes[] = { 0, 1, 8, 8 };
    int which = -1;

    for (int i = 0; i < 4 && argc >= 2; ++i)
        if (std::strcmp (argv[1], cases[i]) == 0)
            which = i;

    const int blocks = argc >= 3 ? std::atoi (argv[2]) : 100;

    if (which < 0 || argc > 3 || blocks < 1)
    {
        std::fprintf (stderr, "usage: %s rest|one|eight|events [BLOCKS]\n", argv[0]);
        return 2;
    }

    // The baseline counts the AVX2 kernels, the widest valgrind runs; on a
    // processor without them there is nothing to compare.
    if ((hwy::SupportedTargets() & HWY_AVX2) == 0)
    {
        std::fprintf (stderr, "%s: this processor has no AVX2, which the counted kernels are\n", argv[0]);
        return 77;
    }

    hwy::SetSupportedTargetsForTest (HWY_AVX2);
    vyr::simd::chooseBestTarget();

    juce::ScopedJuceInitialiser_GUI juce;
    StringProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();

    // Past the attacks, and long enough for silence to settle at rest.
    auto held = vyr::bench::heldNotes (heldNotes[which]);
    for (int i = 0; i < 200; ++i)
    {
        processor.processBlock (buffer, held);
        held.clear();
    }

    // The processor only reads the events, so one buffer serves every block.
    auto midi = which == 3 ? vyr::bench::eventEveryTwoSamples (blockSize) : juce::MidiBuffer();
    vyr_counted_blocks (processor, buffer, midi, blocks);
    return 0;
}
