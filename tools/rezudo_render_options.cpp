/*
 * Turns the command line's words into RenderOptions. parseArguments walks the arguments in order
 * and looks each one up in a fixed table of options. When the option needs a value, it takes the
 * next argument as that value, and the option's apply function checks and stores it. The first
 * refusal stops the parse with its message. Numeric options read their text through readAmount, so
 * they accept the same decimal forms as --set, but no unit.
 */
#include "rezudo_render_options.h"

#include <cmath>

namespace rezudo
{
// Only a bare number passes. "48000" and "4.8e4" are taken. "48 kHz" is refused because readAmount
// leaves a unit, and "abc" because no number is read. On refusal, result is left untouched.
bool parseNumber (const juce::String& text, double& result)
{
    const auto amount = readAmount (text);

    if (! amount.has_value() || amount->unit.isNotEmpty())
        return false;

    result = amount->number;
    return true;
}

juce::String usageText()
{
    return "usage: rezudo-render [options] -o OUTPUT.wav|-\n"
           "\n"
           "Renders MIDI through a VST3 or LV2 bundle to a WAV file.\n"
           "\n"
           "  -o, --output FILE    the WAV file to write (required); - is standard output, a device\n"
           "                       or FIFO is written into, a symbolic link is followed\n"
           "  --plugin PATH        a .vst3 or .lv2 bundle (default: the VST3 installed with this tool)\n"
           "  --midi FILE          a Standard MIDI File (default: the built-in demo phrase)\n"
           "  --program NAME       a factory program, by name\n"
           "  --set ID=VALUE       a parameter in the units --list shows, the unit optional: drive=15 or 15%,\n"
           "                       attack=250ms, tone=2.5kHz, volume=-6; a number without a unit is read in\n"
           "                       the unit that puts it inside the parameter's range (attack=250 is 250 ms,\n"
           "                       attack=1.5 is 1.5 s); repeatable\n"
           "  --rate HZ            sample rate, 8000 to 384000 (default 48000)\n"
           "  --block N            block size in samples, 1 to 16384 (default 512)\n"
           "  --bits 16|24|32      WAV sample format; 32 is float (default 24)\n"
           "  --max-seconds S      refuse a MIDI file that lasts longer than S seconds (default 3600)\n"
           "  --list               list the plug-in's programs and parameters, render nothing\n"
           "  -q, --quiet          no progress and no summary\n"
           "  --version            the program's version\n"
           "  -h, --help           this text\n";
}

namespace
{
// One option of the command line: its names, whether the argument after it is
// its value, and how it applies. apply() returns why the value is refused, or
// nothing when it is taken.
struct Option
{
    const char* shortName; // nullptr when there is none
    const char* longName;
    bool takesValue;
    juce::String (*apply) (RenderOptions&, const juce::String& value);
};

// The template argument picks the flag member, so each table entry can be a plain function
// pointer. The value is ignored, since flags take none.
template <bool RenderOptions::*flag> juce::String setFlag (RenderOptions& options, const juce::String&)
{
    options.*flag = true;
    return {};
}

// What each path option names, for the message when it is given empty.
namespace pathNames
{
// These are named arrays rather than literals, because a string literal cannot be a template
// argument of setPath.
constexpr char output[] = "output";
constexpr char plugin[] = "plug-in";
constexpr char midi[] = "MIDI file";
} // namespace pathNames

// Only an empty path is refused. The text is stored as given, and relative paths are resolved
// against the working folder later.
template <juce::String RenderOptions::*path, const char* what>
juce::String setPath (RenderOptions& options, const juce::String& value)
{
    if (value.isEmpty())
        return juce::String ("the ") + what + " path is empty";

    options.*path = value;
    return {};
}

// Every short and long name appears once, so findOption's first match is the only match. A
// repeated option overwrites its earlier value, except --set, which adds another setting.
const Option optionTable[] = {
    { "-h", "--help", false, setFlag<&RenderOptions::help> },
    { nullptr, "--version", false, setFlag<&RenderOptions::version> },
    { "-q", "--quiet", false, setFlag<&RenderOptions::quiet> },
    { nullptr, "--list", false, setFlag<&RenderOptions::list> },
    // "-" (standard output) is taken like any path.
    { "-o", "--output", true, setPath<&RenderOptions::outputPath, pathNames::output> },
    { nullptr, "--plugin", true, setPath<&RenderOptions::pluginPath, pathNames::plugin> },
    { nullptr, "--midi", true, setPath<&RenderOptions::midiPath, pathNames::midi> },
    { nullptr, "--program", true,
      [] (RenderOptions& o, const juce::String& value) -> juce::String
      {
          // The name is trimmed, so " Warm " is stored as "Warm", and a name of only spaces is
          // refused.
          if (value.trim().isEmpty())
              return "the program name is empty";
          o.program = value.trim();
          return {};
      } },
    { nullptr, "--set", true,
      [] (RenderOptions& o, const juce::String& value) -> juce::String
      {
          // The split is at the first "=", so "tone=a=b" gives the id "tone" and the text "a=b",
          // which is then refused as not a number.
          const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
          const auto text = value.fromFirstOccurrenceOf ("=", false, false);

          // upToFirstOccurrenceOf returns the whole text when there is no "=", so the id alone
          // cannot tell a missing "=" apart.
          if (! value.contains ("=") || id.isEmpty())
              return "--set expects ID=VALUE, got \"" + value + "\"";

          // "2.5kHz" gives number 2.5, unit "kHz" and resolution 0.1. "-6" gives number -6, an
          // empty unit and resolution 1.
          const auto amount = readAmount (text);

          if (! amount.has_value())
              return "the value for " + id + " is not a number: \"" + text + "\"";

          // Whether the parameter shows this unit is for the plug-in to say;
          // a unit no parameter could show is a mistake in the command line.
          if (amount->unit.isNotEmpty() && findUnit (amount->unit) == nullptr)
              return "the unit \"" + amount->unit + "\" in " + id + "=" + text.trim() + " is not one --set knows (" +
                     knownUnitSymbols() + ")";

          // Settings keep their command-line order, and repeats of one id are all kept.
          o.settings.emplace_back (id, *amount);
          return {};
      } },
    { nullptr, "--rate", true,
      [] (RenderOptions& o, const juce::String& value) -> juce::String
      {
          double rate = 0.0;

          // Both bounds are inclusive, and a value with a unit such as "48kHz" is refused.
          if (! parseNumber (value, rate) || rate < minSampleRate || rate > maxSampleRate)
              return "the sample rate must be a number of hertz from 8000 to 384000, got \"" + value + "\"";
          o.sampleRate = rate;
          return {};
      } },
    { nullptr, "--block", true,
      [] (RenderOptions& o, const juce::String& value) -> juce::String
      {
          double size = 0.0;

          // "512.0" and "5.12e2" pass as whole numbers, and "512.5" fails the floor test, so the
          // int cast below is exact.
          if (! parseNumber (value, size) || size != std::floor (size) || size < minBlockSize || size > maxBlockSize)
              return "the block size must be a whole number of samples from 1 to 16384, got \"" + value + "\"";
          o.blockSize = (int) size;
          return {};
      } },
    { nullptr, "--max-seconds", true,
      [] (RenderOptions& o, const juce::String& value) -> juce::String
      {
          double seconds = 0.0;

          // Zero and negative limits are refused. There is no upper bound, though readAmount
          // already rejects "inf".
          if (! parseNumber (value, seconds) || seconds <= 0.0)
              return "--max-seconds must be a positive number of seconds, got \"" + value + "\"";
          o.maxSeconds = seconds;
          return {};
      } },
    { nullptr, "--bits", true,
      [] (RenderOptions& o, const juce::String& value) -> juce::String
      {
          // The comparison is on exact text, so unlike the numeric options, "24.0" and "+24" are
          // refused.
          if (value != "16" && value != "24" && value != "32")
              return "--bits must be 16, 24 or 32, got \"" + value + "\"";
          o.bitDepth = value.getIntValue();
          return {};
      } },
};

// Matching is exact and case-sensitive, so "--rate=48000" is not an option name and is reported as
// unknown.
const Option* findOption (const juce::String& arg)
{
    for (const auto& option : optionTable)
        if (arg == option.longName || (option.shortName != nullptr && arg == option.shortName))
            return &option;

    return nullptr;
}
} // namespace

ParseResult parseArguments (const juce::StringArray& args)
{
    ParseResult result;
    auto& options = result.options;

    // The returned copy keeps the options parsed so far. main checks help and version before the
    // error, so "-h --bogus" still prints the usage.
    const auto fail = [&result] (const juce::String& message)
    {
        result.error = message;
        return result;
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto* option = findOption (arg);

        // Any unmatched word that starts with "-" counts as an option, including "-" itself when
        // it is not the value of -o.
        if (option == nullptr)
            return fail (arg.startsWith ("-") ? "unknown option " + arg : "unexpected argument \"" + arg + "\"");

        // The value is the next argument whatever it looks like, so a file
        // named "-take2.wav" can still be written.
        juce::String value;

        if (option->takesValue)
        {
            if (i + 1 >= args.size())
                return fail (arg + " needs a value");

            value = args[++i];
        }

        if (const auto problem = option->apply (options, value); problem.isNotEmpty())
            return fail (problem);
    }

    // With help, version or --list, the output is not needed, so it may be left out.
    if (! options.help && ! options.version && ! options.list && options.outputPath.isEmpty())
        return fail ("no output file given (use -o FILE.wav)");

    return result;
}
} // namespace rezudo
