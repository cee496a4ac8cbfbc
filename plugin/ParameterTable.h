#pragma once

// The eight parameters, each written once: its id, what a host lists, what
// the editor writes under its knob, the range and default a host automates,
// and how a value reads. The parameter layout, the saved state, the editor
// and the renderer all read this table. It needs nothing from the framework,
// so the renderer, which hosts the plug-in and never links it, reads the
// same one.
namespace Params
{
// How a value reads (ParameterTexts.h): its unit, and where it moves to a
// larger one.
enum class TextFormat
{
    percent,   // a 0..1 fraction as a whole per cent: 40 %
    hertz,     // two decimals: 0.80 Hz
    frequency, // whole hertz below 1 kHz, then kilohertz with two decimals: 999 Hz, 1.00 kHz
    time,      // whole milliseconds below 1 s, then seconds with two decimals: 250 ms, 1.50 s
    decibels,  // one decimal: -10.0 dB
};

struct Parameter
{
    const char* id;      // the shared vocabulary of the engine, presets, state, editor and renderer
    const char* name;    // as a host lists it
    const char* caption; // under its knob in the editor
    float min, max, defaultValue;

    // Below 1, more travel at the low end (times and frequencies are heard
    // logarithmically); the volume's 2.5 puts -10 dB near the middle.
    float skew;
    TextFormat text;
};

// In the order a host lists and indexes them. Values are in natural units: a
// fraction, hertz, seconds, decibels.
inline constexpr Parameter parameters[] = {
    { "octave", "Octave Layer", "OCTAVE", 0.0f, 1.0f, 0.4f, 1.0f, TextFormat::percent },
    { "ensemble", "Ensemble", "ENSEMBLE", 0.0f, 1.0f, 0.7f, 1.0f, TextFormat::percent },
    { "rate", "Rate", "RATE", 0.1f, 8.0f, 0.8f, 0.4f, TextFormat::hertz },
    { "tone", "Tone", "TONE", 500.0f, 16000.0f, 6000.0f, 0.3f, TextFormat::frequency },
    { "attack", "Attack", "ATK", 0.01f, 3.0f, 0.25f, 0.3f, TextFormat::time },
    { "release", "Release", "REL", 0.01f, 5.0f, 0.6f, 0.3f, TextFormat::time },
    { "drive", "Drive", "DRIVE", 0.0f, 1.0f, 0.15f, 1.0f, TextFormat::percent },
    { "volume", "Volume", "VOLUME", -60.0f, 6.0f, -10.0f, 2.5f, TextFormat::decibels },
};

// The ids by name, for the code that reads one parameter.
namespace ids
{
inline constexpr const char* octave = parameters[0].id;
inline constexpr const char* ensemble = parameters[1].id;
inline constexpr const char* rate = parameters[2].id;
inline constexpr const char* tone = parameters[3].id;
inline constexpr const char* attack = parameters[4].id;
inline constexpr const char* release = parameters[5].id;
inline constexpr const char* drive = parameters[6].id;
inline constexpr const char* volume = parameters[7].id;
} // namespace ids

// What a setting becomes for the unit it drives: the ensemble's 0..1 sweeps
// the chorus delay's modulation depth from 2 to 11 ms, the drive's 0..1 the
// tanh stage's gain from 1 to 24.
inline constexpr float chorusDepthMs (float ensemble) noexcept
{
    return 2.0f + 9.0f * ensemble;
}

inline constexpr float driveGain (float drive) noexcept
{
    return 1.0f + 23.0f * drive;
}
} // namespace Params
