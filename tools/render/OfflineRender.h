#pragma once

#include "PluginSettings.h"
#include "RenderProgress.h"
#include "WavOutput.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Plays a MIDI sequence through a hosted plug-in faster than real time and
// writes what it plays. The render is the same whatever the block size: every
// event lands on its own sample and the settling before the first note is a
// fixed stretch of time.
namespace rezudo
{
struct RenderFormat
{
    double sampleRate = 48000.0;
    int blockSize = 512;
};

// Events the plug-in format could not take where the file put them.
struct EventReport
{
    juce::int64 moved = 0;       // played a few samples late, on a sample crowded past what a block carries
    juce::int64 largestMove = 0; // in samples
    juce::int64 tooLarge = 0;    // larger than a whole block carries, so never sent
    juce::int64 superseded = 0;  // controller values replaced on their own sample, never heard, so not sent
};

// Prepares the plug-in, applies the settings (the program first, so the
// parameter values override it), opens the output and plays the sequence.
// The render runs past the last event until the output has been exactly
// silent for half a second, or for the plug-in's reported tail at most (30 s
// when it reports none). False, with the reason, if the plug-in has no
// output or the file cannot be written.
bool renderToWav (juce::AudioPluginInstance& plugin, const PluginSettings& settings,
                  const juce::MidiMessageSequence& sequence, const RenderFormat& format, WavOutput& output,
                  RenderProgress& progress, EventReport& events, juce::String& error);
} // namespace rezudo
