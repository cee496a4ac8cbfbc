#include "render/PluginSettings.h"
#include "RenderTestSupport.h"
#include "hosting/PluginLoader.h"
#include "render/HostedParameters.h"
#include "render/ParameterUnits.h"

#include <sstream>

using namespace vyr::test;

namespace
{
// The built plug-in loaded through each wrapper, which publishes its
// parameters differently: VST3 as numbers, LV2 as URIs.
class HostedSettings : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        loaded =
            vyr::hosting::loadPlugin (juce::String (GetParam()) == "VST3" ? builtVst3() : builtLv2(), 48000.0, 512);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    }

    juce::AudioPluginInstance& plugin() { return *loaded.instance; }

    // The VST3 wrapper shows a value as the plug-in writes it; JUCE's LV2
    // hosting shows a bare number, which the renderer writes as the product
    // does, so both read the same.
    void expectShows (juce::AudioProcessorParameter& p, float normalised, const char* text)
    {
        EXPECT_EQ (rezudo::shownText (p, normalised), text);
    }

    juce::AudioProcessorParameter& parameter (const char* id)
    {
        auto* p = rezudo::findParameter (plugin(), id);
        EXPECT_NE (p, nullptr) << id;
        return p != nullptr ? *p : *plugin().getParameters().getFirst();
    }

    vyr::hosting::LoadedPlugin loaded;
};

std::string formatName (const ::testing::TestParamInfo<const char*>& info)
{
    return info.param;
}

// A comma-separated list in any order, sorted, for lists whose order each
// wrapper chooses (LV2 hosting sorts parameters and presets by name).
juce::StringArray sortedList (const juce::String& list)
{
    auto items = juce::StringArray::fromTokens (list, ",", "");
    items.trim();
    items.sort (false);
    return items;
}

// A value as a user writes it after "ID=".
rezudo::Amount written (const char* text)
{
    const auto amount = rezudo::readAmount (text);
    EXPECT_TRUE (amount.has_value()) << text;
    return amount.value_or (rezudo::Amount {});
}

// A line of the listing with its columns' padding taken out.
juce::String columns (const juce::String& line)
{
    auto words = juce::StringArray::fromTokens (line, " ", "");
    words.removeEmptyStrings();
    return words.joinIntoString (" ");
}
} // namespace

INSTANTIATE_TEST_SUITE_P (Formats, HostedSettings, ::testing::Values ("VST3", "LV2"), formatName);

// Each id finds the parameter the plug-in shows under its own name, and the
// id found is the one asked for; anything else finds nothing.
TEST_P (HostedSettings, ParametersAreFoundByTheirIdsAndNothingElse)
{
    const std::pair<const char*, const char*> idsAndNames[] = {
        { "octave", "Octave Layer" }, { "ensemble", "Ensemble" }, { "rate", "Rate" },   { "tone", "Tone" },
        { "attack", "Attack" },       { "release", "Release" },   { "drive", "Drive" }, { "volume", "Volume" },
    };

    for (const auto& [id, name] : idsAndNames)
    {
        SCOPED_TRACE (id);
        auto* found = rezudo::findParameter (plugin(), id);
        ASSERT_NE (found, nullptr);
        EXPECT_EQ (found->getName (100), name);
        EXPECT_EQ (rezudo::idOf (*found), id);
    }

    for (const char* unknown : { "cutoff", "", "Tone", "tone ", "Octave Layer", "bypass:tone", "1" })
        EXPECT_EQ (rezudo::findParameter (plugin(), unknown), nullptr) << "\"" << unknown << "\"";

    EXPECT_EQ (sortedList (rezudo::knownIds (plugin())),
               sortedList ("octave, ensemble, rate, tone, attack, release, drive, volume"));
}

// A value in the parameter's own units becomes the normalised value the
// plug-in displays as that value; the ends of each range are accepted and
// anything beyond them refused, stepped or skewed range alike.
TEST_P (HostedSettings, ValuesInTheirOwnUnitsAreCheckedAgainstTheRange)
{
    struct Case
    {
        const char* id;
        double value;
        const char* shown; // nullptr: refused
    };

    const Case cases[] = {
        { "tone", 3000.0, "3.00 kHz" }, { "tone", 500.0, "500 Hz" },     { "tone", 16000.0, "16.00 kHz" },
        { "tone", 499.0, nullptr },     { "tone", 16001.0, nullptr },    { "volume", -10.0, "-10.0 dB" },
        { "volume", 6.0, "6.0 dB" },    { "volume", -60.0, "-60.0 dB" }, { "volume", 6.01, nullptr },
        { "attack", 0.25, "250 ms" },   { "attack", -1.0, nullptr },     { "release", 0.01, "10 ms" },
        { "release", 0.0, nullptr },    { "rate", 8.0, "8.00 Hz" },      { "rate", 8.05, nullptr },
        { "octave", 1.0, "100 %" },     { "octave", 0.0, "0 %" },        { "octave", 1.5, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + juce::String (c.value));
        auto& p = parameter (c.id);
        float normalised = -1.0f;
        const bool accepted = rezudo::naturalToNormalised (p, c.value, normalised);

        ASSERT_EQ (accepted, c.shown != nullptr);
        if (accepted)
        {
            EXPECT_GE (normalised, 0.0f);
            EXPECT_LE (normalised, 1.0f);
            expectShows (p, normalised, c.shown);
        }
    }
}

TEST_P (HostedSettings, ProgramsAreFoundByNameInAnyCase)
{
    const int dark = rezudo::findProgram (plugin(), "Dark Strings");
    ASSERT_GE (dark, 0);
    EXPECT_EQ (plugin().getProgramName (dark), "Dark Strings");
    EXPECT_EQ (rezudo::findProgram (plugin(), "dark STRINGS"), dark);

    for (const char* unknown : { "Dark", "Dark Strings 2", "", "Bright Brass" })
        EXPECT_EQ (rezudo::findProgram (plugin(), unknown), -1) << unknown;

    EXPECT_EQ (sortedList (rezudo::programNames (plugin())),
               sortedList ("\"Orvane\", \"Dark Strings\", \"Silky High\", \"Fast Swirl\""));
}

// Settings are all checked before any is applied: a mistake anywhere leaves
// the plug-in as it was and names the setting, and what the plug-in offers.
TEST_P (HostedSettings, SettingsAreResolvedInOrderAndAMistakeChangesNothing)
{
    auto& tone = parameter ("tone");
    const float toneBefore = tone.getValue();
    const int programBefore = plugin().getCurrentProgram();

    rezudo::PluginSettings resolved;
    juce::String error;
    ASSERT_TRUE (rezudo::resolveSettings (
        plugin(), "silky high",
        { { "tone", written ("3000") }, { "volume", written ("-4") }, { "tone", written ("2000") } }, resolved, error))
        << error;
    EXPECT_EQ (plugin().getProgramName (resolved.program), "Silky High");
    ASSERT_EQ (resolved.parameters.size(), 3u);
    EXPECT_EQ (resolved.parameters[0].first, &tone);
    EXPECT_EQ (resolved.parameters[1].first, &parameter ("volume"));
    EXPECT_EQ (resolved.parameters[2].first, &tone);
    expectShows (tone, resolved.parameters[2].second, "2.00 kHz");

    ASSERT_TRUE (rezudo::resolveSettings (plugin(), "", {}, resolved, error));
    EXPECT_EQ (resolved.program, -1);
    EXPECT_TRUE (resolved.parameters.empty());

    struct Case
    {
        const char* program;
        std::vector<std::pair<juce::String, rezudo::Amount>> values;
        const char* start;
        juce::String alsoSays;
    };

    const Case cases[] = {
        { "Nope", { { "tone", written ("3000") } }, "unknown program \"Nope\" (programs: ", "\"Dark Strings\"" },
        { "Orvane",
          { { "tone", written ("3000") }, { "cutoff", written ("1") } },
          "unknown parameter \"cutoff\" (parameters: ",
          "volume" },
        { "",
          { { "tone", written ("3000") }, { "tone", written ("20000") } },
          "the value 20000 is outside the range of tone ",
          "(500 Hz to 16.00 kHz)" },
        { "",
          { { "tone", written ("3000") }, { "drive", written ("3dB") } },
          "drive takes ",
          "values in % (0 % to 100 %), not dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.start);
        EXPECT_FALSE (rezudo::resolveSettings (plugin(), c.program, c.values, resolved, error));
        EXPECT_TRUE (error.startsWith (c.start)) << error;
        EXPECT_TRUE (error.contains (c.alsoSays)) << error;
    }

    EXPECT_EQ (tone.getValue(), toneBefore);
    EXPECT_EQ (plugin().getCurrentProgram(), programBefore);
}

TEST_P (HostedSettings, TheListingShowsProgramsAndTheProductsParametersWithTheirValuesAndRanges)
{
    auto& tone = parameter ("tone");
    float normalised = 0.0f;
    ASSERT_TRUE (rezudo::naturalToNormalised (tone, 2500.0, normalised));
    tone.setValueNotifyingHost (normalised);

    std::ostringstream out;
    rezudo::listPlugin (plugin(), out);
    const juce::StringArray lines = juce::StringArray::fromLines (juce::String (out.str()));

    EXPECT_EQ (lines[0], "VYR REZUDO");
    EXPECT_TRUE (lines.contains ("  Dark Strings")) << out.str();

    // One line for each of the product's parameters and no others: none of
    // the bypass, program or MIDI controller parameters a wrapper adds.
    const int first = lines.indexOf ("parameters (id, name, current value, range):");
    ASSERT_GE (first, 0) << out.str();
    juce::StringArray parameterLines;
    for (int i = first + 1; i < lines.size() && lines[i].isNotEmpty(); ++i)
        parameterLines.add (columns (lines[i]));

    ASSERT_EQ (parameterLines.size(), 8) << out.str();

    // The range in the units a value is shown in, which are the units --set
    // reads, the same through either format.
    const char* expected[] = {
        "tone Tone 2.50 kHz 500 Hz to 16.00 kHz",
        "attack Attack 250 ms 10 ms to 3.00 s",
        "drive Drive 15 % 0 % to 100 %",
    };

    for (const auto* line : expected)
        EXPECT_TRUE (parameterLines.contains (line)) << line << "\n" << out.str();

    EXPECT_TRUE (
        out.str().find ("a number\nwithout one is read in the unit that puts it inside the parameter's range") !=
        std::string::npos)
        << out.str();
}

// A value is read in the units the parameter shows: with its unit in any
// case, spaced or not, or bare, when the one unit that puts it inside the
// range is meant; the same through the LV2, whose host shows bare numbers.
TEST_P (HostedSettings, ValuesAreReadInTheUnitsTheParameterShows)
{
    struct Case
    {
        const char* id;
        const char* value;
        // What the parameter then shows, or, after "error: ", a part of the
        // message that refuses the value.
        const char* expected;
    };

    const Case cases[] = {
        { "drive", "15", "15 %" },
        { "drive", "15%", "15 %" },
        { "drive", " 15 % ", "15 %" },
        { "drive", "0.15", "0 %" },
        { "drive", "100", "100 %" },
        { "drive", "0", "0 %" },
        { "drive", "100.5", "error: the value 100.5 % is outside the range of drive (0 % to 100 %)" },
        { "drive", "-1%", "error: the value -1 % is outside the range of drive (0 % to 100 %)" },
        { "drive", "3dB", "error: drive takes values in % (0 % to 100 %), not dB" },
        { "octave", "40", "40 %" },
        { "attack", "250", "250 ms" },
        { "attack", "250ms", "250 ms" },
        { "attack", "250 MS", "250 ms" },
        { "attack", "0.25", "250 ms" },
        { "attack", "1.5", "1.50 s" },
        { "attack", "1.5s", "1.50 s" },
        { "attack", "1.5 S", "1.50 s" },
        { "attack", "3000", "3.00 s" },
        { "attack", "5",
          "error: the value 5 is outside the range of attack (10 ms to 3.00 s) read as 5 ms or as 5 s; give it with a "
          "unit" },
        { "attack", "5 ms", "error: the value 5 ms is outside the range of attack (10 ms to 3.00 s)" },
        { "attack", "2 kHz", "error: attack takes values in ms or s (10 ms to 3.00 s), not kHz" },
        { "release", "600", "600 ms" },
        { "release", "5s", "5.00 s" },
        { "tone", "2500", "2.50 kHz" },
        { "tone", "2.5", "2.50 kHz" },
        { "tone", "2.5kHz", "2.50 kHz" },
        { "tone", "2.5 KHZ", "2.50 kHz" },
        { "tone", "2500Hz", "2.50 kHz" },
        { "tone", "700 hz", "700 Hz" },
        { "tone", "0.7", "700 Hz" },
        { "tone", "250ms", "error: tone takes values in Hz or kHz (500 Hz to 16.00 kHz), not ms" },
        { "tone", "20000",
          "error: the value 20000 is outside the range of tone (500 Hz to 16.00 kHz) read as 20000 Hz or as 20000 "
          "kHz" },
        { "tone", "16.1kHz", "error: the value 16.1 kHz is outside the range of tone (500 Hz to 16.00 kHz)" },
        { "rate", "0.8", "0.80 Hz" },
        { "rate", "0.8 kHz", "error: rate takes values in Hz (0.10 Hz to 8.00 Hz), not kHz" },
        { "volume", "-6", "-6.0 dB" },
        { "volume", "-6dB", "-6.0 dB" },
        { "volume", "-6 db", "-6.0 dB" },
        { "volume", "6.01", "error: the value 6.01 dB is outside the range of volume (-60.0 dB to 6.0 dB)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + "=" + c.value);
        auto& p = parameter (c.id);
        const juce::String expected = c.expected;
        float normalised = -1.0f;
        juce::String error;
        const bool accepted = rezudo::readValue (p, c.id, written (c.value), normalised, error);

        if (expected.startsWith ("error: "))
        {
            EXPECT_FALSE (accepted) << "shows " << rezudo::shownText (p, normalised);
            EXPECT_TRUE (error.contains (expected.fromFirstOccurrenceOf ("error: ", false, false))) << error;
            EXPECT_FALSE (error.containsChar ('\n')) << error;
        }
        else
        {
            ASSERT_TRUE (accepted) << error;
            EXPECT_EQ (rezudo::shownText (p, normalised), expected);
        }
    }
}

// Parameters of plug-ins other than the product, made here with texts that
// the renderer must see through: values in units other than the ones their
// texts show, a range that fits a number in both its units, a unit the table
// does not have, and words instead of numbers.
TEST (ParameterUnits, ValuesThatCannotBeReadSafelyAreRefusedAndOthersRoundTrip)
{
    using Float = juce::AudioParameterFloat;
    const auto showing = [] (juce::String (*text) (float, int))
    { return juce::AudioParameterFloatAttributes().withStringFromValueFunction (text); };

    // A percentage kept as 0 to 100, and a time kept in milliseconds: the
    // table's reading would set them a hundred and a thousand times too low.
    Float percentAsHundreds ({ "mix", 1 }, "Mix", { 0.0f, 100.0f }, 50.0f,
                             showing ([] (float v, int) { return juce::String (juce::roundToInt (v)) + " %"; }));
    Float timeInMilliseconds ({ "decay", 1 }, "Decay", { 10.0f, 3000.0f }, 100.0f,
                              showing ([] (float v, int) { return juce::String (juce::roundToInt (v)) + " ms"; }));

    // Hertz below a kilohertz, kilohertz above, over a range in which 1.5 is
    // both 1.5 Hz and 1.5 kHz.
    Float wideFrequency (
        { "cutoff", 1 }, "Cutoff", { 0.5f, 2000.0f }, 100.0f,
        showing ([] (float v, int)
                 { return v < 1000.0f ? juce::String (v, 1) + " Hz" : juce::String (v / 1000.0f, 2) + " kHz"; }));

    Float semitones ({ "transpose", 1 }, "Transpose", { -12.0f, 12.0f, 1.0f }, 0.0f,
                     showing ([] (float v, int) { return juce::String (juce::roundToInt (v)) + " st"; }));
    juce::AudioParameterChoice waveform ({ "wave", 1 }, "Wave", { "Saw", "Square" }, 0);

    struct Case
    {
        juce::AudioProcessorParameter& parameter;
        const char* value;
        const char* expected; // what it then shows, or a part of the message after "error: "
    };

    const Case cases[] = {
        { percentAsHundreds, "15",
          "error: the plug-in's mix does not take values in the units its texts show: "
          "mix=15 % would show as \"0 %\"" },
        { percentAsHundreds, "15%", "error: mix=15 % would show as \"0 %\"" },
        { timeInMilliseconds, "250 ms",
          "error: the plug-in's decay does not take values in the units its texts show: it refuses decay=250 ms, "
          "inside its range (10 ms to 3000 ms)" },
        { timeInMilliseconds, "250", "error: it refuses decay=250 ms" },
        { wideFrequency, "1.5",
          "error: the value 1.5 is inside the range of cutoff (0.5 Hz to 2.00 kHz) both as 1.5 Hz and as 1.5 kHz; "
          "give it with a unit" },
        { wideFrequency, "1.5 kHz", "1.50 kHz" },
        { wideFrequency, "1.5Hz", "1.5 Hz" },
        { wideFrequency, "700", "700.0 Hz" },
        { semitones, "7", "7 st" },
        { semitones, "-12", "-12 st" },
        { semitones, "13", "error: the value 13 st is outside the range of transpose (-12 st to 12 st)" },
        { semitones, "7 st", "error: --set knows no unit \"st\"" },
        { waveform, "1", "error: wave shows its value in words (Saw to Square)" },
    };

    for (const auto& c : cases)
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter&> (c.parameter).getParameterID();
        SCOPED_TRACE (id + "=" + c.value);
        const juce::String expected = c.expected;
        float normalised = -1.0f;
        juce::String error;
        const bool accepted = rezudo::readValue (c.parameter, id, written (c.value), normalised, error);

        if (expected.startsWith ("error: "))
        {
            EXPECT_FALSE (accepted) << "shows " << c.parameter.getText (normalised, 40);
            EXPECT_TRUE (error.contains (expected.fromFirstOccurrenceOf ("error: ", false, false))) << error;
            EXPECT_FALSE (error.containsChar ('\n')) << error;
        }
        else
        {
            ASSERT_TRUE (accepted) << error;
            EXPECT_EQ (c.parameter.getText (normalised, 40), expected);
        }
    }
}

// Through the whole program, as the user who found it wrote it: drive=15 is
// 15 %, written with its unit or without, and drive=0.15 is now 0.15 %;
// attack=250 is 250 ms, as attack=0.25s is.
TEST (SetThroughTheRenderer, ANumberIsReadInTheUnitsTheListingShows)
{
    ScratchFolder scratch;
    writeMidiFile (scratch.file ("note.mid"), { { 57, 0.0, 0.5, 110 } });

    const auto render = [&] (const juce::String& setting, const juce::String& name)
    {
        const auto out = scratch.file (name);
        const auto result = runRenderer ({ "--midi", scratch.file ("note.mid").getFullPathName(), "--bits", "32", "-q",
                                           "--set", setting, "-o", out.getFullPathName() });
        EXPECT_TRUE (result.exitedWith (0)) << result.err;
        return out;
    };

    const auto sameFile = [] (const juce::File& a, const juce::File& b)
    { return a.getSize() > 0 && a.hasIdenticalContentTo (b); };

    const auto percent = render ("drive=15", "percent.wav");
    EXPECT_TRUE (sameFile (percent, render ("drive=15%", "suffix.wav")));
    EXPECT_TRUE (sameFile (percent, render ("drive = 15 %", "spaced.wav")));
    EXPECT_FALSE (sameFile (percent, render ("drive=0.15", "fraction.wav")));

    const auto milliseconds = render ("attack=250", "ms.wav");
    EXPECT_TRUE (sameFile (milliseconds, render ("attack=0.25s", "s.wav")));
    EXPECT_FALSE (sameFile (milliseconds, render ("attack=1.5", "slow.wav")));
}
