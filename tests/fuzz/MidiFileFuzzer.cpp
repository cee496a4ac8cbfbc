// libFuzzer target: whatever bytes a user hands rezudo-render as a MIDI file.
// They are read as the renderer reads a file and, when they read, cut into
// the renderer's blocks and played through this build's own VST3 and LV2
// bundles, loaded in-process through the renderer's loader. A file reaches
// the reader, the block feed, the framework's conversion of a block's MIDI
// into each format's events, both plug-in wrappers and the plug-in itself,
// all instrumented: a sanitizer report anywhere on that path is a finding, as
// is a block the feed gets wrong or a sample that is not finite.

#include "MidiFuzzLimits.h"
#include "hosting/PluginLoader.h"
#include "render/MidiBlockFeed.h"
#include "render/MidiInput.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
constexpr double sampleRate = vyr::fuzz::midiSampleRate;
constexpr int blockSize = vyr::fuzz::midiBlockSize;
const juce::int64 playBound = rezudo::secondsToSamples (vyr::fuzz::midiPlayBoundSeconds, sampleRate);

// Played past the last event, so that its note-offs, the releases and the
// ensemble's delay lines are rendered too.
constexpr juce::int64 playPastLastEvent = (juce::int64) sampleRate / 4;

struct Hosted
{
    const char* name;
    vyr::hosting::LoadedPlugin loaded;
    juce::AudioBuffer<float> buffer;
};

[[noreturn]] void fail (const Hosted& hosted, const juce::String& what)
{
    std::fprintf (stderr, "vyr_fuzz_midi: %s: %s\n", hosted.name, what.toRawUTF8());
    std::abort();
}

void prepare (Hosted& hosted)
{
    auto& plugin = *hosted.loaded.instance;
    plugin.setNonRealtime (true);
    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);
}

// Loaded once for the whole run and never destroyed: libFuzzer leaves
// through exit(), and unloading bundles under its feet is not what is tested.
Hosted* load (const char* name, const char* bundlePath)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    auto* hosted = new Hosted { name, vyr::hosting::loadPlugin (juce::File (bundlePath), sampleRate, blockSize), {} };

    if (! hosted->loaded)
    {
        std::fprintf (stderr, "vyr_fuzz_midi: %s\n", hosted->loaded.error.toRawUTF8());
        std::exit (1);
    }

    auto& plugin = *hosted->loaded.instance;
    hosted->buffer.setSize (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                            blockSize);
    prepare (*hosted);

    std::fprintf (stderr, "vyr_fuzz_midi: %s bundle loaded and prepared in %.0f ms\n", name,
                  juce::Time::getMillisecondCounterHiRes() - started);
    return hosted;
}

// The LV2 bundle plays first: an input that brings the VST3 side down has
// then been through both.
Hosted* plugins[2] {};

// Plays the sequence as the renderer's play loop does: blocks from sample 0,
// each as long as the feed says, on a cleared buffer of that length. A file
// that goes on longer is played only as far as the bound: the renderer
// plays its first seconds exactly so, and how long a render may run is the
// renderer's length check's business, not a memory fault.
void play (Hosted& hosted, const juce::MidiMessageSequence& sequence, rezudo::MidiBlockFeed& feed)
{
    auto& plugin = *hosted.loaded.instance;
    const juce::int64 end = juce::jmin (feed.lastEventSample() + playPastLastEvent, playBound);
    juce::MidiBuffer midi;

    for (juce::int64 position = 0; position < end;)
    {
        const int length = feed.fillBlock (midi, position, blockSize);

        // A block of no samples would never move the renderer on, and one
        // longer than asked for overruns the buffer the plug-in was prepared
        // for.
        if (length < 1 || length > blockSize)
            fail (hosted, "the feed gave a block of " + juce::String (length) + " samples at sample " +
                              juce::String (position) + " (at most " + juce::String (blockSize) + " asked for)");

        for (const auto event : midi)
            if (event.samplePosition < 0 || event.samplePosition >= length)
                fail (hosted, "the feed put an event at offset " + juce::String (event.samplePosition) +
                                  " of a block of " + juce::String (length) + " samples at sample " +
                                  juce::String (position));

        juce::AudioBuffer<float> block (hosted.buffer.getArrayOfWritePointers(), hosted.buffer.getNumChannels(),
                                        length);
        block.clear();
        plugin.processBlock (block, midi);

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < length; ++i)
                if (! std::isfinite (block.getSample (ch, i)))
                    fail (hosted, "sample " + juce::String (position + i) + " of channel " + juce::String (ch) +
                                      " is not finite (" + juce::String (sequence.getNumEvents()) + " events)");

        position += length;
    }
}

// Back to where the last input found it, so that every input plays alone and
// a finding replays from its file: the pedals up and every voice cut on every
// channel, then prepared again, which clears the cut notes' fades and the
// ensemble and output stages. (JUCE's LV2 hosting goes further and makes a
// new instance in prepareToPlay.)
void returnToRest (Hosted& hosted)
{
    auto& plugin = *hosted.loaded.instance;
    juce::MidiBuffer release;

    for (int channel = 1; channel <= 16; ++channel)
    {
        release.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 0), 0);
        release.addEvent (juce::MidiMessage::controllerEvent (channel, 66, 0), 0);
        release.addEvent (juce::MidiMessage::allSoundOff (channel), 0);
    }

    juce::AudioBuffer<float> block (hosted.buffer.getArrayOfWritePointers(), hosted.buffer.getNumChannels(), blockSize);
    block.clear();
    plugin.processBlock (block, release);

    plugin.releaseResources();
    prepare (hosted);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);

    plugins[0] = load ("LV2", VYR_LV2_BUNDLE);
    plugins[1] = load ("VST3", VYR_VST3_BUNDLE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    juce::MidiMessageSequence sequence;
    juce::String error;

    if (! rezudo::readMidiData (data, size, sequence, error))
        return 0;

    for (auto* hosted : plugins)
    {
        const auto format = hosted->loaded.instance->getPluginDescription().pluginFormatName;
        rezudo::MidiBlockFeed feed (sequence, sampleRate, rezudo::EventCapacity::of (format));
        play (*hosted, sequence, feed);
        returnToRest (*hosted);
    }

    return 0;
}
