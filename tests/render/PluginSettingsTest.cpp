#include "render/PluginSettings.h"
#include "RenderTestSupport.h"
#include "render/HostedParameters.h"
#include "hosting/PluginLoader.h"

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
        loaded = vyr::hosting::loadPlugin (juce::String (GetParam()) == "VST3" ? builtVst3() : builtLv2(), 48000.0, 512);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    }

    juce::AudioPluginInstance& plugin() { return *loaded.instance; }
    bool isVst3() const { return juce::String (GetParam()) == "VST3"; }

    // The VST3 wrapper shows a value as the plug-in writes it, with its unit;
    // JUCE's LV2 hosting shows the bare number.
    void expectShows (juce::AudioProcessorParameter& p, float normalised, double value, const char* vst3Text)
    {
        const auto text = p.getText (normalised, 40);

        if (isVst3())
            EXPECT_EQ (text, vst3Text);
        else
            EXPECT_NEAR (text.getDoubleValue(), value, 1.0e-4 * juce::jmax (1.0, std::abs (value))) << text;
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
            expectShows (p, normalised, c.value, c.shown);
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
        plugin(), "silky high", { { "tone", 3000.0 }, { "volume", -4.0 }, { "tone", 2000.0 } }, resolved, error))
        << error;
    EXPECT_EQ (plugin().getProgramName (resolved.program), "Silky High");
    ASSERT_EQ (resolved.parameters.size(), 3u);
    EXPECT_EQ (resolved.parameters[0].first, &tone);
    EXPECT_EQ (resolved.parameters[1].first, &parameter ("volume"));
    EXPECT_EQ (resolved.parameters[2].first, &tone);
    expectShows (tone, resolved.parameters[2].second, 2000.0, "2.00 kHz");

    ASSERT_TRUE (rezudo::resolveSettings (plugin(), "", {}, resolved, error));
    EXPECT_EQ (resolved.program, -1);
    EXPECT_TRUE (resolved.parameters.empty());

    struct Case
    {
        const char* program;
        std::vector<std::pair<juce::String, double>> values;
        const char* start;
        juce::String alsoSays;
    };

    const Case cases[] = {
        { "Nope", { { "tone", 3000.0 } }, "unknown program \"Nope\" (programs: ", "\"Dark Strings\"" },
        { "Orvane", { { "tone", 3000.0 }, { "cutoff", 1.0 } }, "unknown parameter \"cutoff\" (parameters: ", "volume" },
        { "",
          { { "tone", 3000.0 }, { "tone", 20000.0 } },
          "the value 20000 is outside the range of tone ",
          isVst3() ? "(500 Hz to 16.00 kHz as the plug-in displays it)" : "(500 to 16000 as the plug-in displays it)" },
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

TEST_P (HostedSettings, TheListingShowsProgramsAndTheProductsParametersWithTheirValues)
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
    const int first = lines.indexOf ("parameters (id, name, current value):");
    ASSERT_GE (first, 0) << out.str();
    juce::StringArray parameterLines;
    for (int i = first + 1; i < lines.size(); ++i)
        if (lines[i].isNotEmpty())
            parameterLines.add (lines[i]);

    ASSERT_EQ (parameterLines.size(), 8) << out.str();
    juce::String line;
    for (const auto& l : parameterLines)
        if (l.startsWith ("  tone "))
            line = l;

    EXPECT_TRUE (line.contains ("Tone")) << out.str();
    EXPECT_TRUE (line.endsWith (isVst3() ? "2.50 kHz" : "2500")) << out.str();
}
