#pragma once

#include <gtest/gtest.h>

#include <iterator>
#include <string_view>
#include <vector>

// What the plug-in must present, written out here independently of the
// product's own tables, so that a wrong id, range, default or program value in
// the product is caught instead of being read back and compared with itself.
namespace vyr::test
{
struct ParameterRow
{
    const char* id;
    const char* name;    // as the host lists it
    const char* caption; // on the editor's knob
    float min, max, defaultValue, skew;
    // The default as the host sees it, ((default - min) / (max - min)) ^ skew,
    // worked out by hand.
    double normalisedDefault;
    const char* defaultText;
    // A natural value that is neither the default nor any factory program's,
    // with digits that do not sit on a round grid, so that a value which is
    // restored, kept or left alone is told apart from one that was reset.
    float elsewhere;
};

// In the order the host lists them.
inline constexpr ParameterRow parameterTable[] = {
    { "octave", "Octave Layer", "OCTAVE", 0.0f, 1.0f, 0.4f, 1.0f, 0.4, "40 %", 0.83f },
    { "ensemble", "Ensemble", "ENSEMBLE", 0.0f, 1.0f, 0.7f, 1.0f, 0.7, "70 %", 0.12f },
    { "rate", "Rate", "RATE", 0.1f, 8.0f, 0.8f, 0.4f, 0.37930, "0.80 Hz", 5.5f },
    { "tone", "Tone", "TONE", 500.0f, 16000.0f, 6000.0f, 0.3f, 0.73284, "6.00 kHz", 1234.5f },
    { "attack", "Attack", "ATK", 0.01f, 3.0f, 0.25f, 0.3f, 0.46920, "250 ms", 2.2f },
    { "release", "Release", "REL", 0.01f, 5.0f, 0.6f, 0.3f, 0.52702, "600 ms", 0.033f },
    { "drive", "Drive", "DRIVE", 0.0f, 1.0f, 0.15f, 1.0f, 0.15, "15 %", 0.71f },
    { "volume", "Volume", "VOLUME", -60.0f, 6.0f, -10.0f, 2.5f, 0.49953, "-10.0 dB", -33.3f },
};

inline constexpr int numParameters = (int) std::size (parameterTable);

// The host index of a parameter id, or -1 (with a test failure) if the table
// has no such id.
inline int parameterIndex (std::string_view id)
{
    for (int i = 0; i < numParameters; ++i)
        if (id == parameterTable[i].id)
            return i;

    ADD_FAILURE() << "no parameter " << id << " in the test table";
    return -1;
}

inline const ParameterRow& parameterRow (std::string_view id)
{
    const int index = parameterIndex (id);
    return parameterTable[index < 0 ? 0 : index];
}

// A natural value anywhere in the parameter's range, `proportion` (0..1) of
// the way along it in natural units.
inline float naturalAt (const ParameterRow& row, float proportion)
{
    return row.min + (row.max - row.min) * proportion;
}

// A value automation might send: anywhere in the range, except that envelope
// times stay within `envelopeSpan` seconds of their minimum, so that notes
// keep ending (and voices keep freeing) within a short render.
inline float automationValue (const ParameterRow& row, float proportion, float envelopeSpan)
{
    const bool envelopeTime = std::string_view (row.id) == "attack" || std::string_view (row.id) == "release";
    return envelopeTime ? row.min + envelopeSpan * proportion : naturalAt (row, proportion);
}

struct ProgramValue
{
    const char* id;
    float value; // natural units
};

struct ProgramRow
{
    const char* name;
    std::vector<ProgramValue> values; // in the order they are applied
};

// The four factory programs. Each lists only the parameters it sets; none
// touches drive or volume.
inline const std::vector<ProgramRow>& programTable()
{
    static const std::vector<ProgramRow> table {
        { "Orvane", { { "octave", 0.4f }, { "ensemble", 0.7f }, { "rate", 0.8f }, { "tone", 6000.0f } } },
        { "Dark Strings",
          { { "octave", 0.2f },
            { "ensemble", 0.5f },
            { "rate", 0.5f },
            { "tone", 2500.0f },
            { "attack", 0.6f },
            { "release", 1.5f } } },
        { "Silky High", { { "octave", 0.7f }, { "ensemble", 0.8f }, { "rate", 1.2f }, { "tone", 10000.0f } } },
        { "Fast Swirl", { { "octave", 0.4f }, { "ensemble", 0.9f }, { "rate", 4.0f }, { "tone", 7000.0f } } },
    };
    return table;
}

inline int numPrograms()
{
    return (int) programTable().size();
}
} // namespace vyr::test
