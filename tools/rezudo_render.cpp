// rezudo-render: plays MIDI through a plug-in bundle loaded from disk, as a
// host does, and writes what it hears to a WAV file. It hosts the bundle
// through JUCE's VST3 and LV2 hosting and never links the plug-in's code, so
// what it renders is what a DAW would play.

#include "hosting/PluginLoader.h"
#include "render/InterruptCleanup.h"
#include "render/MidiInput.h"
#include "render/OfflineRender.h"
#include "render/OutputTarget.h"
#include "render/PluginSettings.h"
#include "render/RenderProgress.h"
#include "render/WavOutput.h"
#include "rezudo_render_options.h"

#include <iostream>

#include <unistd.h>

namespace
{
using rezudo::RenderOptions;

int fail (const juce::String& message, int exitCode = 1)
{
    std::cerr << "rezudo-render: error: " << message << std::endl;
    return exitCode;
}

juce::File resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

juce::File defaultPlugin()
{
    // Installed, this program is PREFIX/bin/rezudo-render and the bundle it
    // was installed with is PREFIX/lib/vst3; that one comes first, so an
    // installed copy never plays a build folder's bundle. Run from the build
    // folder, it plays the bundle built with it; failing both, the one in
    // the user's own plug-in folder.
    const juce::File built (VYR_DEFAULT_PLUGIN);
    const auto prefix =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getParentDirectory();
    const auto installed = prefix.getChildFile ("lib/vst3").getChildFile (built.getFileName());

    if (installed.exists())
        return installed;

    if (built.exists())
        return built;

    return juce::File ("~/.vst3").getChildFile (built.getFileName());
}

// What did not play exactly where the file says is told even with --quiet:
// the render succeeded, but not quite as asked.
void printEventReport (const rezudo::EventReport& events, double sampleRate, std::ostream& out)
{
    if (events.moved > 0)
        out << "rezudo-render: warning: " << events.moved << " event" << (events.moved == 1 ? "" : "s")
            << " on samples crowded past what the plug-in format carries in one block played up to "
            << events.largestMove << " sample" << (events.largestMove == 1 ? "" : "s") << " ("
            << juce::String (1000.0 * (double) events.largestMove / sampleRate, 3) << " ms) late" << std::endl;

    if (events.superseded > 0)
        out << "rezudo-render: warning: " << events.superseded << " controller change"
            << (events.superseded == 1 ? " was" : "s were")
            << " not sent, each replaced on its own sample by the next change of its controller, since the "
               "plug-in format passes one value per controller a block"
            << std::endl;

    if (events.tooLarge > 0)
        out << "rezudo-render: warning: " << events.tooLarge << " SysEx message"
            << (events.tooLarge == 1 ? " was" : "s were")
            << " larger than the plug-in format carries in one block and not sent" << std::endl;
}

int run (const RenderOptions& options)
{
    auto output = rezudo::OutputTarget::fromArgument (options.outputPath);

    if (! options.list)
    {
        output.keepStandardOutputForTheFile();

        // Naming the input as the output is a slip of the command line, and
        // the render would destroy what it reads.
        if (options.midiPath.isNotEmpty() && rezudo::isSameFile (output, resolve (options.midiPath)))
            return fail ("cannot write " + output.describe() + ": it is the MIDI file being read", 2);

        if (const auto problem = rezudo::outputProblem (output); problem.isNotEmpty())
            return fail (problem);
    }

    juce::MidiMessageSequence sequence;
    juce::String error;

    if (options.midiPath.isEmpty())
        sequence = rezudo::demoPhrase();
    else if (! rezudo::readMidiFile (resolve (options.midiPath), sequence, error))
        return fail (error);

    // A file whose timing is absurd (a tick of a minute, a tempo of an hour
    // a beat) would otherwise fill the disk with a render nobody wanted.
    if (const double length = sequence.getEndTime(); length > options.maxSeconds)
        return fail ("the render would last at least " + juce::String (length, 1) + " s, longer than the limit of " +
                     juce::String (options.maxSeconds) + " s (--max-seconds raises it)");

    const auto bundle = options.pluginPath.isNotEmpty() ? resolve (options.pluginPath) : defaultPlugin();
    auto loaded = vyr::hosting::loadPlugin (bundle, options.sampleRate, options.blockSize);

    if (loaded.instance == nullptr)
        return fail (loaded.error);

    auto& plugin = *loaded.instance;

    if (options.list)
    {
        rezudo::listPlugin (plugin, std::cout);
        return 0;
    }

    rezudo::PluginSettings settings;

    if (! rezudo::resolveSettings (plugin, options.program, options.settings, settings, error))
        return fail (error);

    rezudo::WavOutput wav (output, options.bitDepth);
    rezudo::RenderProgress progress (std::cerr, ! options.quiet && isatty (STDERR_FILENO));

    rezudo::EventReport events;
    const bool rendered = rezudo::renderToWav (plugin, settings, sequence, { options.sampleRate, options.blockSize },
                                               wav, progress, events, error);

    // The summary and an error go to the same terminal as the progress line;
    // printed while it still stands, they would run on from its end.
    progress.finish();

    if (! rendered)
        return fail (error);

    // Standard output carries the WAV file and nothing else.
    if (! options.quiet)
        wav.printSummary (rezudo::reachesStandardOutput (output) ? std::cerr : std::cout);

    printEventReport (events, options.sampleRate, std::cerr);

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = rezudo::parseArguments (args);

    if (parsed.options.help)
    {
        std::cout << rezudo::usageText();
        return 0;
    }

    if (parsed.options.version)
    {
        std::cout << "rezudo-render " << VYR_VERSION << std::endl;
        return 0;
    }

    if (parsed.error.isNotEmpty())
    {
        std::cerr << "rezudo-render: error: " << parsed.error << " (see rezudo-render --help)" << std::endl;
        return 2;
    }

    rezudo::installInterruptHandlers();

    // VST3 and LV2 hosting expect a message thread; this one is it.
    juce::ScopedJuceInitialiser_GUI juce;
    return run (parsed.options);
}
