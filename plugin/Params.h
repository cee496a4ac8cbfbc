#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The eight parameters: their ids, ranges, defaults and value texts. The ids
// are the shared vocabulary of the sound engine, the presets, the saved state
// and the editor, so they are spelled out here once and used everywhere else
// through these constants.
namespace Params
{
namespace ids
{
inline constexpr const char* octave = "octave";
inline constexpr const char* ensemble = "ensemble";
inline constexpr const char* rate = "rate";
inline constexpr const char* tone = "tone";
inline constexpr const char* attack = "attack";
inline constexpr const char* release = "release";
inline constexpr const char* drive = "drive";
inline constexpr const char* volume = "volume";
} // namespace ids

// Value texts, shared by the host's parameter display and the knob read-outs.
// The maximum length the framework passes is ignored: every text is short.
juce::String percentText (float value, int maximumLength);
juce::String hertzText (float value, int maximumLength);
juce::String frequencyText (float value, int maximumLength);
juce::String timeText (float value, int maximumLength);
juce::String decibelText (float value, int maximumLength);

// Builds a fresh set of the eight parameters, in the order the host lists them.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace Params
