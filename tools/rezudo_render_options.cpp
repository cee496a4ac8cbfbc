#include "rezudo_render_options.h"

#include <cmath>
#include <cstdlib>

namespace rezudo
{
bool parseNumber (const juce::String& text, double& result)
{
    const auto trimmed = text.trim().toStdString();

    if (trimmed.empty())
        return false;

    char* end = nullptr;
    const double value = std::strtod (trimmed.c_str(), &end);

    // strtod also reads "inf" and "nan", which no option accepts.
    if (end != trimmed.c_str() + trimmed.size() || ! std::isfinite (value))
        return false;

    result = value;
    return true;
}

juce::String usageText()
{
    return "usage: rezudo-render [options] -o OUTPUT.wav\n"
           "\n"
           "Renders MIDI through a VST3 or LV2 bundle to a WAV file.\n"
           "\n"
           "  -o, --output FILE    the WAV file to write (required)\n"
           "  --plugin PATH        a .vst3 or .lv2 bundle (default: the VST3 installed with this tool)\n"
           "  --midi FILE          a Standard MIDI File (default: the built-in demo phrase)\n"
           "  --program NAME       a factory program, by name\n"
           "  --set ID=VALUE       a parameter in its own units, e.g. tone=2500 or volume=-6; repeatable\n"
           "  --rate HZ            sample rate, 8000 to 384000 (default 48000)\n"
           "  --block N            block size in samples, 1 to 16384 (default 512)\n"
           "  --bits 16|24|32      WAV sample format; 32 is float (default 24)\n"
           "  --list               list the plug-in's programs and parameters, render nothing\n"
           "  -q, --quiet          no progress and no summary\n"
           "  --version            the program's version\n"
           "  -h, --help           this text\n";
}

ParseResult parseArguments (const juce::StringArray& args)
{
    ParseResult result;
    auto& options = result.options;

    const auto fail = [&result] (const juce::String& message)
    {
        result.error = message;
        return result;
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "-h" || arg == "--help")
        {
            options.help = true;
            continue;
        }

        if (arg == "--version")
        {
            options.version = true;
            continue;
        }

        if (arg == "-q" || arg == "--quiet")
        {
            options.quiet = true;
            continue;
        }

        if (arg == "--list")
        {
            options.list = true;
            continue;
        }

        const bool takesValue = arg == "-o" || arg == "--output" || arg == "--plugin" || arg == "--midi" ||
                                arg == "--program" || arg == "--set" || arg == "--rate" || arg == "--block" ||
                                arg == "--bits";

        if (! takesValue)
            return fail (arg.startsWith ("-") ? "unknown option " + arg : "unexpected argument \"" + arg + "\"");

        if (i + 1 >= args.size())
            return fail (arg + " needs a value");

        const auto value = args[++i];

        if (arg == "-o" || arg == "--output")
        {
            if (value.isEmpty())
                return fail ("the output path is empty");
            options.outputPath = value;
        }
        else if (arg == "--plugin")
        {
            if (value.isEmpty())
                return fail ("the plug-in path is empty");
            options.pluginPath = value;
        }
        else if (arg == "--midi")
        {
            if (value.isEmpty())
                return fail ("the MIDI file path is empty");
            options.midiPath = value;
        }
        else if (arg == "--program")
        {
            if (value.trim().isEmpty())
                return fail ("the program name is empty");
            options.program = value.trim();
        }
        else if (arg == "--set")
        {
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto text = value.fromFirstOccurrenceOf ("=", false, false);
            double number = 0.0;

            if (! value.contains ("=") || id.isEmpty())
                return fail ("--set expects ID=VALUE, got \"" + value + "\"");

            if (! parseNumber (text, number))
                return fail ("the value for " + id + " is not a number: \"" + text + "\"");

            options.settings.emplace_back (id, number);
        }
        else if (arg == "--rate")
        {
            double rate = 0.0;

            if (! parseNumber (value, rate) || rate < minSampleRate || rate > maxSampleRate)
                return fail ("the sample rate must be a number of hertz from 8000 to 384000, got \"" + value + "\"");
            options.sampleRate = rate;
        }
        else if (arg == "--block")
        {
            double size = 0.0;

            if (! parseNumber (value, size) || size != std::floor (size) || size < minBlockSize || size > maxBlockSize)
                return fail ("the block size must be a whole number of samples from 1 to 16384, got \"" + value + "\"");
            options.blockSize = (int) size;
        }
        else if (arg == "--bits")
        {
            if (value != "16" && value != "24" && value != "32")
                return fail ("--bits must be 16, 24 or 32, got \"" + value + "\"");
            options.bitDepth = value.getIntValue();
        }
    }

    if (! options.help && ! options.version && ! options.list && options.outputPath.isEmpty())
        return fail ("no output file given (use -o FILE.wav)");

    return result;
}
} // namespace rezudo
