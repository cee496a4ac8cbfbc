/*
 * These tests check parseArguments, which turns a list of command-line words into a RenderOptions
 * value plus an error string, where an empty error means the parse succeeded. They cover the
 * defaults, each option read as given, how a --set value splits into a parameter ID, a number and
 * a unit, the accepted ends of the rate and block ranges, and the one-line message each mistake
 * produces. They also check that each flag name sets only its own flag, and that an option's value
 * is always the next word.
 */
#include "rezudo_render_options.h"

#include <gtest/gtest.h>

using rezudo::parseArguments;

TEST (RenderOptions, DefaultsAndEveryOptionReadAsGiven)
{
    // Only -o is given, so every other field must keep its default. This also shows that -o alone
    // is enough for a valid parse.
    const auto defaults = parseArguments ({ "-o", "out.wav" });
    ASSERT_EQ (defaults.error, "");
    EXPECT_EQ (defaults.options.outputPath, "out.wav");
    EXPECT_EQ (defaults.options.pluginPath, "");
    EXPECT_EQ (defaults.options.midiPath, "");
    EXPECT_EQ (defaults.options.program, "");
    EXPECT_EQ (defaults.options.sampleRate, 48000.0);
    EXPECT_EQ (defaults.options.blockSize, 512);
    EXPECT_EQ (defaults.options.bitDepth, 24);
    EXPECT_EQ (defaults.options.maxSeconds, 3600.0);
    EXPECT_TRUE (defaults.options.settings.empty());

    // The path "a b.lv2" contains a space but must stay one value. " tone = 3000" shows that
    // spaces around the ID and the value are trimmed. The rate and the max seconds are read as
    // doubles, so 7200.5 keeps its fraction.
    const auto all = parseArguments (
        { "--plugin", "a b.lv2",     "--midi", "song.mid",     "--program", "Dark Strings",  "--set",   "tone=2500",
          "--set",    "volume=-6.5", "--set",  " tone = 3000", "--rate",    "44100",         "--block", "64",
          "--bits",   "32",          "-q",     "--output",     "x.wav",     "--max-seconds", "7200.5" });
    ASSERT_EQ (all.error, "");
    const auto& o = all.options;
    EXPECT_EQ (o.pluginPath, "a b.lv2");
    EXPECT_EQ (o.midiPath, "song.mid");
    EXPECT_EQ (o.program, "Dark Strings");
    EXPECT_EQ (o.outputPath, "x.wav");
    EXPECT_EQ (o.sampleRate, 44100.0);
    EXPECT_EQ (o.blockSize, 64);
    EXPECT_EQ (o.bitDepth, 32);
    EXPECT_EQ (o.maxSeconds, 7200.5);
    EXPECT_TRUE (o.quiet);

    // Settings are kept in order, repeats included: the last one wins when
    // they are applied one after another.
    ASSERT_EQ (o.settings.size(), 3u);
    // Each setting is a pair: the ID comes first, and the second part holds both the number and
    // the unit.
    EXPECT_EQ (o.settings[0].first, "tone");
    EXPECT_EQ (o.settings[0].second.number, 2500.0);
    EXPECT_EQ (o.settings[1].first, "volume");
    EXPECT_EQ (o.settings[1].second.number, -6.5);
    EXPECT_EQ (o.settings[2].first, "tone");
    EXPECT_EQ (o.settings[2].second.number, 3000.0);
}

// A --set value is a number with or without a unit after it, spaced or not.
// Whether the parameter shows that unit is the plug-in's to say, so the unit
// is kept as written; one that no parameter could show is refused here.
TEST (RenderOptions, SetTakesANumberAndAUnitAsWritten)
{
    struct Case
    {
        const char* setting;
        const char* id;
        double number;
        const char* unit;
    };

    // A unit is accepted in any letter case ("MS", "hz", "DB"), yet it is stored exactly as typed.
    // An exponent ("2.5e3Hz" gives 2500 with unit "Hz"), a leading "+" and a bare leading "." are
    // all read as part of the number.
    const Case cases[] = {
        { "drive=15", "drive", 15.0, "" },         { "drive=15%", "drive", 15.0, "%" },
        { "drive = 15 %", "drive", 15.0, "%" },    { "attack=250ms", "attack", 250.0, "ms" },
        { "attack=1.5 s", "attack", 1.5, "s" },    { "attack=250MS", "attack", 250.0, "MS" },
        { "tone=2.5kHz", "tone", 2.5, "kHz" },     { "tone=2500 hz", "tone", 2500.0, "hz" },
        { "tone=2.5e3Hz", "tone", 2500.0, "Hz" },  { "volume=-6dB", "volume", -6.0, "dB" },
        { "volume=+3.5 DB", "volume", 3.5, "DB" }, { "release=.5", "release", 0.5, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.setting);
        const auto parsed = parseArguments ({ "--set", c.setting, "-o", "x.wav" });
        ASSERT_EQ (parsed.error, "");
        ASSERT_EQ (parsed.options.settings.size(), 1u);
        EXPECT_EQ (parsed.options.settings[0].first, c.id);
        // The double check allows a few units of rounding in the last place, because values such
        // as 2.5e3 and .5 pass through text-to-number parsing.
        EXPECT_DOUBLE_EQ (parsed.options.settings[0].second.number, c.number);
        EXPECT_EQ (parsed.options.settings[0].second.unit, c.unit);
    }
}

TEST (RenderOptions, HelpAndListNeedNoOutput)
{
    // No -o is given here, yet there is no error, so --help and --list lift the need for an output
    // file. --version does the same, as checked at the end of the flag test.
    EXPECT_EQ (parseArguments ({ "--help" }).error, "");
    EXPECT_TRUE (parseArguments ({ "-h" }).options.help);
    EXPECT_EQ (parseArguments ({ "--list", "--plugin", "x.vst3" }).error, "");
}

TEST (RenderOptions, RangeEndsAreAccepted)
{
    struct Case
    {
        juce::StringArray args;
        double rate;
        int block;
    };

    // The first two cases are the exact ends of the rate range (8000 to 384000) and the block
    // range (1 to 16384); the error cases refuse 7999.9, 384001 and 16385. A fractional rate such
    // as 88200.5 is allowed. A block of "128.0" is read as 128 because it has no fractional part,
    // while "64.5" is refused.
    const Case cases[] = {
        { { "--rate", "8000", "--block", "1" }, 8000.0, 1 },
        { { "--rate", "384000", "--block", "16384" }, 384000.0, 16384 },
        { { "--rate", "88200.5", "--block", "128.0" }, 88200.5, 128 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" ").toStdString());
        auto args = c.args;
        args.addArray ({ "-o", "x.wav" });
        const auto parsed = parseArguments (args);
        ASSERT_EQ (parsed.error, "");
        EXPECT_EQ (parsed.options.sampleRate, c.rate);
        EXPECT_EQ (parsed.options.blockSize, c.block);
    }
}

TEST (RenderOptions, MistakesAreNamedInOneLine)
{
    struct Case
    {
        juce::StringArray args;
        const char* expected; // a part of the message
    };

    // Only a part of each message is matched. "  " as a program name counts as empty, so names are
    // trimmed before the check. The number is read first and the unit is whatever follows it:
    // "0x10" reads 0 with unit "x10", and "1e" reads 1 with unit "e". The values "-inf" and "nan"
    // are refused as not a number.
    const Case cases[] = {
        { {}, "no output file" },
        { { "--program", "Orvane" }, "no output file" },
        { { "-o" }, "-o needs a value" },
        { { "-o", "x.wav", "--midi" }, "--midi needs a value" },
        { { "-o", "" }, "output path is empty" },
        { { "-o", "x.wav", "--plugin", "" }, "plug-in path is empty" },
        { { "-o", "x.wav", "--program", "  " }, "program name is empty" },
        { { "-o", "x.wav", "--frobnicate" }, "unknown option --frobnicate" },
        { { "-o", "x.wav", "song.mid" }, "unexpected argument \"song.mid\"" },
        { { "-o", "x.wav", "--rate", "48k" }, "sample rate" },
        { { "-o", "x.wav", "--rate", "0" }, "sample rate" },
        { { "-o", "x.wav", "--rate", "-48000" }, "sample rate" },
        { { "-o", "x.wav", "--rate", "7999.9" }, "sample rate" },
        { { "-o", "x.wav", "--rate", "384001" }, "sample rate" },
        { { "-o", "x.wav", "--rate", "nan" }, "sample rate" },
        { { "-o", "x.wav", "--rate", "inf" }, "sample rate" },
        { { "-o", "x.wav", "--rate", "" }, "sample rate" },
        { { "-o", "x.wav", "--block", "0" }, "block size" },
        { { "-o", "x.wav", "--block", "-512" }, "block size" },
        { { "-o", "x.wav", "--block", "64.5" }, "block size" },
        { { "-o", "x.wav", "--block", "16385" }, "block size" },
        { { "-o", "x.wav", "--block", "1e9" }, "block size" },
        { { "-o", "x.wav", "--block", "lots" }, "block size" },
        { { "-o", "x.wav", "--bits", "20" }, "--bits must be 16, 24 or 32" },
        { { "-o", "x.wav", "--max-seconds", "0" }, "--max-seconds must be a positive number of seconds" },
        { { "-o", "x.wav", "--max-seconds", "-60" }, "--max-seconds must be a positive number of seconds" },
        { { "-o", "x.wav", "--max-seconds", "1h" }, "--max-seconds must be a positive number of seconds" },
        { { "-o", "x.wav", "--set", "tone" }, "expects ID=VALUE" },
        { { "-o", "x.wav", "--set", "=3000" }, "expects ID=VALUE" },
        { { "-o", "x.wav", "--set", "tone=" }, "not a number" },
        { { "-o", "x.wav", "--set", "tone=bright" }, "not a number" },
        { { "-o", "x.wav", "--set", "tone=Hz" }, "not a number" },
        { { "-o", "x.wav", "--set", "volume=-inf" }, "not a number" },
        { { "-o", "x.wav", "--set", "volume=nan" }, "not a number" },
        { { "-o", "x.wav", "--set", "attack=250 msec" },
          "the unit \"msec\" in attack=250 msec is not one --set knows (%, ms, s, Hz, kHz, dB)" },
        { { "-o", "x.wav", "--set", "tone=2.5k" }, "the unit \"k\"" },
        { { "-o", "x.wav", "--set", "tone=0x10" }, "the unit \"x10\"" },
        { { "-o", "x.wav", "--set", "tone=1e" }, "the unit \"e\"" },
        { { "-o", "x.wav", "--set", "drive=15 %%" }, "the unit \"%%\"" },
        { { "-o", "x.wav", "--set", "tone=2500 Hz Hz" }, "the unit \"Hz Hz\"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" | ").toStdString());
        const auto parsed = parseArguments (c.args);
        // The full message is streamed alongside a failure, so a wrong wording shows in the test
        // log.
        EXPECT_TRUE (parsed.error.contains (c.expected)) << parsed.error;
        // Every error, including the long unit message, must fit on a single line.
        EXPECT_FALSE (parsed.error.containsChar ('\n'));
    }
}

TEST (RenderOptions, EachFlagByEachOfItsNamesSetsThatFlagAlone)
{
    using rezudo::RenderOptions;
    // These are pointers to the four bool flags of RenderOptions, so one loop can check each flag
    // on every parse.
    constexpr bool RenderOptions::*flags[] = { &RenderOptions::help, &RenderOptions::version, &RenderOptions::quiet,
                                               &RenderOptions::list };

    struct Case
    {
        const char* arg;
        bool RenderOptions::*flag;
    };

    const Case cases[] = {
        { "-h", &RenderOptions::help },  { "--help", &RenderOptions::help },   { "--version", &RenderOptions::version },
        { "-q", &RenderOptions::quiet }, { "--quiet", &RenderOptions::quiet }, { "--list", &RenderOptions::list },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arg);
        const auto parsed = parseArguments ({ c.arg, "-o", "x.wav" });
        ASSERT_EQ (parsed.error, "");

        // A flag is expected to be true only when it is the one just named. This catches a name
        // that sets a second flag or sets the wrong one.
        for (const auto flag : flags)
            EXPECT_EQ (parsed.options.*flag, flag == c.flag);
    }

    EXPECT_EQ (parseArguments ({ "--version" }).error, "");
}

TEST (RenderOptions, AValueIsTheNextArgumentWhateverItLooksLike)
{
    // "-take2.wav" and "--quiet" look like options but are taken as the values of -o and
    // --program. Because "--quiet" is used up as the program name, the quiet flag stays false.
    const auto parsed = parseArguments ({ "-o", "-take2.wav", "--program", "--quiet" });
    ASSERT_EQ (parsed.error, "");
    EXPECT_EQ (parsed.options.outputPath, "-take2.wav");
    EXPECT_EQ (parsed.options.program, "--quiet");
    EXPECT_FALSE (parsed.options.quiet);
}
