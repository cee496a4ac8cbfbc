// Whole-block cost at 48 kHz, stereo, 512-sample blocks, for the shipped
// processor and for the plain reference model of the same audio path. The
// real-time factor is seconds of audio rendered per second of CPU; the
// speed-up lines at the end compare the two in the same run, since absolute
// times vary between machines.

#include "BenchMidi.h"
#include "plugin/PluginProcessor.h"
#include "support/ReferenceEngine.h"
#include "vyr/simd/Targets.h"

#include <benchmark/benchmark.h>
#include <hwy/targets.h>

#include <iostream>
#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void reportRealtimeFactor (benchmark::State& state)
{
    state.counters["realtime_factor"] =
        benchmark::Counter (blockSize / sampleRate * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void shipped (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    StringProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    auto midi = vyr::bench::heldNotes ((int) state.range (0));

    // Past the attacks, and long enough for silence to settle when idle.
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

    reportRealtimeFactor (state);
}

void shipped_event_every_two_samples (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    StringProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    auto held = vyr::bench::heldNotes (8);
    processor.processBlock (buffer, held);
    // The processor only reads the events, so the same buffer serves every block.
    auto midi = vyr::bench::eventEveryTwoSamples (blockSize);

    for (int i = 0; i < 20; ++i)
        processor.processBlock (buffer, midi);

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealtimeFactor (state);
}

void reference (benchmark::State& state)
{
    vyr::test::ReferenceEngine engine;
    engine.prepare (sampleRate);
    const vyr::test::ReferenceSettings settings;
    juce::AudioBuffer<float> buffer (2, blockSize);
    auto midi = vyr::bench::heldNotes ((int) state.range (0));

    for (int i = 0; i < 200; ++i)
    {
        engine.process (buffer, midi, 2, settings);
        midi.clear();
    }

    for (auto _ : state)
    {
        engine.process (buffer, midi, 2, settings);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealtimeFactor (state);
}

// Collects per-run CPU times so the speed-ups can be printed at the end.
class SpeedupReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            cpuTime[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns (runs);
    }

    void printSpeedups() const
    {
        const auto eightVoices = ratio ("reference/notes:8", "shipped/notes:8");
        for (const char* notes : { "0", "1", "8" })
        {
            const auto r = ratio (std::string ("reference/notes:") + notes, std::string ("shipped/notes:") + notes);
            if (r > 0.0)
                std::cout << "speed-up over the reference, " << notes << " note(s): " << r << "x\n";
        }

        if (eightVoices > 0.0 && cpuTime.count ("shipped/notes:0") != 0)
            std::cout << "idle block / eight-voice block: "
                      << cpuTime.at ("shipped/notes:0") / cpuTime.at ("shipped/notes:8") << "\n";
    }

private:
    double ratio (const std::string& slow, const std::string& fast) const
    {
        if (cpuTime.count (slow) == 0 || cpuTime.count (fast) == 0)
            return 0.0;
        return cpuTime.at (slow) / cpuTime.at (fast);
    }

    std::map<std::string, double> cpuTime;
};
} // namespace

BENCHMARK (shipped)->ArgName ("notes")->Arg (0)->Arg (1)->Arg (8)->Unit (benchmark::kMicrosecond);
BENCHMARK (shipped_event_every_two_samples)->Unit (benchmark::kMicrosecond);
BENCHMARK (reference)->ArgName ("notes")->Arg (0)->Arg (1)->Arg (8)->Unit (benchmark::kMicrosecond);

// --target=NAME measures with one of the compiled instruction sets (as the
// test suite forces them), e.g. to compare AVX2 with AVX3 on one machine.
bool chooseTarget (int& argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);

        if (arg.rfind ("--target=", 0) != 0)
            continue;

        const auto wanted = arg.substr (9);
        std::copy (argv + i + 1, argv + argc, argv + i);
        --argc;

        for (const auto target : hwy::SupportedAndGeneratedTargets())
        {
            if (wanted == hwy::TargetName (target))
            {
                hwy::SetSupportedTargetsForTest (target);
                vyr::simd::chooseBestTarget();
                return true;
            }
        }

        std::cerr << "no such target here: " << wanted << "\n";
        return false;
    }

    return true;
}

int main (int argc, char** argv)
{
    if (! chooseTarget (argc, argv))
        return 1;

    benchmark::Initialize (&argc, argv);

    // Which instruction set the figures below were measured with.
    std::cout << "vector kernels: " << vyr::simd::currentTargetName() << "\n";

    SpeedupReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printSpeedups();
    benchmark::Shutdown();
    return 0;
}
