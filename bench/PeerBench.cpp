// Our LV2 beside a lean peer, Debian's mda JX10 (an eight-voice polysynth),
// both hosted through JUCE's LV2 hosting exactly as a host would load them,
// at 48 kHz with 512-sample stereo blocks, playing the same notes. Also hosted:
// a do-nothing instrument built through the same plug-in wrapper (the floor
// an instrument at rest can reach) and, for information, our VST3.
//
// Each figure is a real-time factor: seconds of audio rendered per second of
// the playing thread's CPU time. The contenders' runs alternate, so a change
// in the machine's speed touches all of them alike; the clock is read once
// per run of many blocks, not per block, since a clock call would weigh on
// the lightest figures; each figure is the median of several runs.
//
// Usage: vyr_bench_peer [--runs N] [--seconds S] [--only rest|one|eight|events]
//                       [--lv2 BUNDLE] [--vst3 BUNDLE]
//        vyr_bench_peer --count rezudo|jx10|floor|vst3 --only CASE [--blocks N] [--lv2 BUNDLE] [--vst3 BUNDLE]
// (S: CPU seconds per run; --only: just that case; --lv2 and --vst3: another
// build of ours in place of this tree's, e.g. to measure a change)
//
// --count plays one contender alone, set up as for the timed runs, then N
// blocks (default 100) inside vyr_peer_counted_blocks(), the one function
// bench/peer-instructions.sh has callgrind count.

#include "BenchMidi.h"
#include "hosting/PluginLoader.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

struct Contender
{
    const char* key; // for --count
    const char* name;
    vyr::hosting::LoadedPlugin plugin;
    std::vector<double> factors; // one per run, for the scenario being measured
};

struct Scenario
{
    const char* key; // for --only
    const char* name;
    int heldNotes;
    bool eventEveryTwoSamples;
};

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

juce::MidiBuffer releaseEverything()
{
    juce::MidiBuffer midi;
    for (int note = 0; note < 128; ++note)
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    return midi;
}

class Player
{
public:
    explicit Player (juce::AudioPluginInstance& p) : plugin (p) { midi.ensureSize (8192); }

    // `blocks` blocks, each given `perBlock` (a host hands the events over
    // anew every block); returns the CPU time they took.
    double play (int blocks, const juce::MidiBuffer& perBlock)
    {
        const double start = threadCpuSeconds();
        for (int i = 0; i < blocks; ++i)
        {
            // The bytes as they are: adding events one by one searches the
            // buffer from its start each time, which at an event every two
            // samples would cost more than some of the instruments.
            midi.data.clearQuick();
            midi.data.addArray (perBlock.data);
            plugin.processBlock (buffer, midi);
        }
        return threadCpuSeconds() - start;
    }

    void playOnce (const juce::MidiBuffer& events, int blocks = 1)
    {
        play (1, events);
        play (blocks - 1, {});
    }

private:
    juce::AudioPluginInstance& plugin;
    juce::AudioBuffer<float> buffer { numChannels, blockSize };
    juce::MidiBuffer midi;
};

} // namespace

// A C name, so the script can name it to callgrind; never inlined, so its
// cost is exactly the blocks'.
extern "C" __attribute__ ((noinline)) void vyr_peer_counted_blocks (Player& player, const juce::MidiBuffer& perBlock,
                                                                    int blocks)
{
    player.play (blocks, perBlock);
}

namespace
{
int blocksFor (double seconds)
{
    return (int) (seconds * sampleRate / blockSize);
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double realtimeFactor (int blocks, double cpuSeconds)
{
    return blocks * blockSize / sampleRate / cpuSeconds;
}

// How many blocks make a run of about `cpuSeconds` for this contender now.
int calibrate (Player& player, const juce::MidiBuffer& perBlock, double cpuSeconds)
{
    int blocks = 16;
    for (;;)
    {
        const double took = player.play (blocks, perBlock);
        if (took >= 0.05)
            return std::max (16, (int) (blocks * cpuSeconds / took));
        blocks *= 4;
    }
}

struct Options
{
    int runs = 5;
    double seconds = 0.3;
    std::string only, count;
    int countedBlocks = 100;
    juce::String lv2 = VYR_LV2_BUNDLE, vst3 = VYR_VST3_BUNDLE;
};

bool parseArguments (int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string flag (argv[i]);
        if (flag == "--runs")
            options.runs = std::max (1, std::atoi (argv[i + 1]));
        else if (flag == "--seconds")
            options.seconds = std::max (0.01, std::atof (argv[i + 1]));
        else if (flag == "--only")
            options.only = argv[i + 1];
        else if (flag == "--count")
            options.count = argv[i + 1];
        else if (flag == "--blocks")
            options.countedBlocks = std::max (1, std::atoi (argv[i + 1]));
        else if (flag == "--lv2")
            options.lv2 = argv[i + 1];
        else if (flag == "--vst3")
            options.vst3 = argv[i + 1];
        else
            return false;
    }
    return argc % 2 == 1;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parseArguments (argc, argv, options))
    {
        std::fprintf (stderr,
                      "usage: %s [--runs N] [--seconds S] [--only rest|one|eight|events] [--lv2 BUNDLE] "
                      "[--vst3 BUNDLE]\n       %s --count rezudo|jx10|floor|vst3 --only CASE [--blocks N] "
                      "[--lv2 BUNDLE] [--vst3 BUNDLE]\n",
                      argv[0], argv[0]);
        return 2;
    }

    const auto runs = options.runs;
    const auto seconds = options.seconds;
    const auto& only = options.only;

    juce::ScopedJuceInitialiser_GUI juce;

    const struct
    {
        const char *key, *name;
        std::function<vyr::hosting::LoadedPlugin()> load;
    } entrants[] = {
        { "rezudo", "REZUDO LV2",
          [&] { return vyr::hosting::loadPlugin (juce::File (options.lv2), sampleRate, blockSize); } },
        { "jx10", "mda JX10",
          [] {
              return vyr::hosting::loadLv2Plugin (juce::File (VYR_PEER_LV2_BUNDLE), VYR_PEER_LV2_URI, sampleRate,
                                                  blockSize);
          } },
        { "floor", "floor LV2",
          [] { return vyr::hosting::loadPlugin (juce::File (VYR_FLOOR_LV2_BUNDLE), sampleRate, blockSize); } },
        { "vst3", "REZUDO VST3",
          [&] { return vyr::hosting::loadPlugin (juce::File (options.vst3), sampleRate, blockSize); } },
    };

    std::vector<Contender> contenders;
    for (const auto& entrant : entrants)
        if (options.count.empty() || options.count == entrant.key)
            contenders.push_back ({ entrant.key, entrant.name, entrant.load(), {} });

    if (contenders.empty())
    {
        std::fprintf (stderr, "--count: no contender called %s (rezudo, jx10, floor or vst3)\n", options.count.c_str());
        return 2;
    }

    for (auto& contender : contenders)
    {
        if (! contender.plugin)
        {
            std::fprintf (stderr, "%s: %s\n", contender.name, contender.plugin.error.toRawUTF8());
            return 1;
        }

        auto& instance = *contender.plugin.instance;
        instance.enableAllBuses();
        instance.setPlayConfigDetails (0, numChannels, sampleRate, blockSize);
        instance.prepareToPlay (sampleRate, blockSize);
    }

    std::vector<Player> players;
    for (auto& contender : contenders)
        players.emplace_back (*contender.plugin.instance);

    const Scenario scenarios[] = { { "rest", "none (at rest)", 0, false },
                                   { "one", "one note", 1, false },
                                   { "eight", "eight notes", 8, false },
                                   { "events", "event every 2 samples", 8, true } };

    const auto dense = vyr::bench::eventEveryTwoSamples (blockSize);
    const juce::MidiBuffer none;

    // Everything released and rung out (past the longest tail), then the
    // scenario's notes, held past their attacks.
    const auto setUp = [] (Player& player, const Scenario& scenario)
    {
        player.playOnce (releaseEverything(), blocksFor (10.0));
        player.playOnce (vyr::bench::heldNotes (scenario.heldNotes), blocksFor (2.0));
    };

    if (! options.count.empty())
    {
        const auto* scenario = std::find_if (std::begin (scenarios), std::end (scenarios),
                                             [&] (const Scenario& s) { return only == s.key; });
        if (scenario == std::end (scenarios))
        {
            std::fprintf (stderr, "--count needs --only rest|one|eight|events\n");
            return 2;
        }

        setUp (players[0], *scenario);
        vyr_peer_counted_blocks (players[0], scenario->eventEveryTwoSamples ? dense : none, options.countedBlocks);
        contenders[0].plugin.instance->releaseResources();
        return 0;
    }

    std::printf ("48000 Hz, %d-sample stereo blocks; real-time factor (audio seconds per CPU second, higher is "
                 "lighter),\nmedian of %d alternating runs of about %.2f CPU seconds each\n\n",
                 blockSize, runs, seconds);
    std::printf ("%-22s %12s %12s %12s %12s   %12s %16s\n", "notes held", "REZUDO LV2", "mda JX10", "floor LV2",
                 "REZUDO VST3", "REZUDO/JX10", "cost/floor cost");

    for (const auto& scenario : scenarios)
    {
        if (! only.empty() && only != scenario.key)
            continue;

        const auto& perBlock = scenario.eventEveryTwoSamples ? dense : none;
        std::vector<int> blocks;

        for (auto& player : players)
        {
            setUp (player, scenario);
            blocks.push_back (calibrate (player, perBlock, seconds));
        }

        for (auto& contender : contenders)
            contender.factors.clear();

        for (int run = 0; run < runs; ++run)
            for (size_t i = 0; i < players.size(); ++i)
                contenders[i].factors.push_back (realtimeFactor (blocks[i], players[i].play (blocks[i], perBlock)));

        const double ours = median (contenders[0].factors);
        const double peer = median (contenders[1].factors);
        const double floor = median (contenders[2].factors);
        std::printf ("%-22s %12.1f %12.1f %12.1f %12.1f   %11.2fx %16.2f\n", scenario.name, ours, peer, floor,
                     median (contenders[3].factors), ours / peer, floor / ours);
    }

    std::printf ("\nREZUDO/JX10 above 1 means ours is lighter; cost/floor cost is our LV2's CPU time over the "
                 "do-nothing instrument's.\n");

    for (auto& contender : contenders)
        contender.plugin.instance->releaseResources();

    return 0;
}
