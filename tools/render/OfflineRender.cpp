#include "OfflineRender.h"

#include "MidiBlockFeed.h"

namespace rezudo
{
namespace
{
// Plays a fixed stretch of silence. Hosts pass queued parameter and program
// changes on at the next process call, and a freshly made instance (JUCE's
// LV2 hosting makes a new one in prepareToPlay) glides its smoothed values in
// from their initial settings; 50 ms covers both. The stretch is the same
// whatever the block size, so the render is too.
void settle (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::MidiBuffer none;

    for (int remaining = juce::roundToInt (0.05 * sampleRate); remaining > 0;)
    {
        const int n = juce::jmin (remaining, buffer.getNumSamples());
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
        block.clear();
        plugin.processBlock (block, none);
        remaining -= n;
    }
}

void prepare (juce::AudioPluginInstance& plugin, const PluginSettings& settings, const RenderFormat& format,
              juce::AudioBuffer<float>& buffer)
{
    plugin.setNonRealtime (true);
    plugin.setRateAndBufferSizeDetails (format.sampleRate, format.blockSize);
    plugin.prepareToPlay (format.sampleRate, format.blockSize);

    // The program first and settled, so that the settings, which override
    // it, are not overwritten by a program change a host passes on later.
    if (settings.program >= 0)
    {
        plugin.setCurrentProgram (settings.program);
        settle (plugin, buffer, format.sampleRate);
    }

    for (const auto& [parameter, normalised] : settings.parameters)
        parameter->setValueNotifyingHost (normalised);

    settle (plugin, buffer, format.sampleRate);
}

// How long to play past the last event at most. The plug-in's reported tail
// bounds the wait; LV2 has no way to report a tail, so JUCE's LV2 hosting
// says 0, and then the silence alone ends the render, within a generous bound.
double tailBound (juce::AudioPluginInstance& plugin)
{
    const double reportedTail = plugin.getTailLengthSeconds();
    return reportedTail > 0.0 ? juce::jmin (reportedTail, 60.0) : 30.0;
}

// Plays block after block until the output has been exactly silent for half
// a second past the last event, or the tail bound is reached.
bool play (juce::AudioPluginInstance& plugin, MidiBlockFeed& feed, const RenderFormat& format,
           juce::AudioBuffer<float>& buffer, WavOutput& output, RenderProgress& progress)
{
    const juce::int64 lastEvent = feed.lastEventSample();
    const juce::int64 limit = lastEvent + secondsToSamples (tailBound (plugin), format.sampleRate);
    const juce::int64 silenceToStop = secondsToSamples (0.5, format.sampleRate);
    juce::MidiBuffer midi;
    progress.start();

    for (juce::int64 position = 0; position < limit;)
    {
        const int length = feed.fillBlock (midi, position, format.blockSize);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), length);
        block.clear();
        plugin.processBlock (block, midi);

        if (! output.write (block, length))
            return false;

        position += length;
        progress.update ((double) position / format.sampleRate, (double) limit / format.sampleRate);

        if (position >= lastEvent && feed.isFinished() && output.silentRun() >= silenceToStop)
            break;
    }

    return true;
}
} // namespace

bool renderToWav (juce::AudioPluginInstance& plugin, const PluginSettings& settings,
                  const juce::MidiMessageSequence& sequence, const RenderFormat& format, WavOutput& output,
                  RenderProgress& progress, EventReport& events, juce::String& error)
{
    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    const int outputChannels = plugin.getTotalNumOutputChannels();

    if (outputChannels < 1)
    {
        error = "the plug-in has no audio output";
        return false;
    }

    juce::AudioBuffer<float> buffer (channels, format.blockSize);
    prepare (plugin, settings, format, buffer);

    // Open the output before rendering: a path that cannot be written fails
    // now rather than after a long render.
    if (! output.open (format.sampleRate, outputChannels))
    {
        error = output.error();
        return false;
    }

    MidiBlockFeed feed (sequence, format.sampleRate,
                        EventCapacity::of (plugin.getPluginDescription().pluginFormatName));

    if (! play (plugin, feed, format, buffer, output, progress))
    {
        error = output.error();
        return false;
    }

    plugin.releaseResources();
    events = { feed.eventsMoved(), feed.largestMove(), feed.eventsTooLarge(), feed.changesSuperseded() };

    if (! output.finish (feed.lastEventSample()))
    {
        error = output.error();
        return false;
    }

    return true;
}
} // namespace rezudo
