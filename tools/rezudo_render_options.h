#pragma once

#include <juce_core/juce_core.h>

#include "render/Units.h"

#include <utility>
#include <vector>

// The renderer's command line, read into plain values. Reading it needs no
// plug-in and no audio, so every usage mistake is caught before anything is
// loaded, and the reader can be tested on its own.
namespace rezudo
{
struct RenderOptions
{
    juce::String pluginPath;                               // empty: the default bundle
    juce::String midiPath;                                 // empty: the built-in demo phrase
    juce::String program;                                  // empty: leave the plug-in's current program
    std::vector<std::pair<juce::String, Amount>> settings; // (parameter id, value as written, unit if any)
    juce::String outputPath;
    double sampleRate = 48000.0;
    int blockSize = 512;
    int bitDepth = 24;          // 16 or 24 bit integer, 32 bit float
    double maxSeconds = 3600.0; // the longest render that starts; the last event must come before it
    bool quiet = false;
    bool list = false;
    bool help = false;
    bool version = false;
};

// Sample rates and block sizes outside these make no sense for audio: they
// are where conversions break or a render would take forever.
inline constexpr double minSampleRate = 8000.0;
inline constexpr double maxSampleRate = 384000.0;
inline constexpr int minBlockSize = 1;
inline constexpr int maxBlockSize = 16384;

struct ParseResult
{
    RenderOptions options;
    juce::String error; // empty when the command line was understood
};

// Reads the arguments after the program name.
ParseResult parseArguments (const juce::StringArray& args);

// A whole-string decimal number, or nothing: "48k", "1e" or "" are refused
// rather than read as a prefix.
bool parseNumber (const juce::String& text, double& result);

juce::String usageText();
} // namespace rezudo
