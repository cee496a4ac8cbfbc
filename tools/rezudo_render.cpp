// rezudo-render: plays MIDI through a plug-in bundle loaded from disk, as a
// host does, and writes what it hears to a WAV file. It hosts the bundle
// through JUCE's VST3 and LV2 hosting and never links the plug-in's code, so
// what it renders is what a DAW would play.

#include "rezudo_render_options.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <regex>

#include <unistd.h>

namespace
{
using rezudo::RenderOptions;

int fail (const juce::String& message)
{
    std::cerr << "rezudo-render: error: " << message << std::endl;
    return 1;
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

//==============================================================================
// Loading a bundle

struct LoadedPlugin
{
    // The format outlives the instance: an LV2 instance refers to the world
    // its format scanned.
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

LoadedPlugin instantiate (LoadedPlugin loaded, const juce::PluginDescription& type, const juce::File& bundle,
                          double sampleRate, int blockSize)
{
    juce::String error;
    loaded.instance = loaded.format->createInstanceFromDescription (type, sampleRate, blockSize, error);

    if (loaded.instance == nullptr)
        loaded.error = "could not open the plug-in in \"" + bundle.getFullPathName() +
                       "\": " + (error.isNotEmpty() ? error : juce::String ("it failed to start"));

    return loaded;
}

// Points HOME elsewhere while it lives. JUCE's LV2 hosting scans ~/.lv2 as
// soon as it is created, and lilv keeps the first bundle it meets for a URI,
// so an installed copy would otherwise stand in for the bundle asked for.
class ScopedHome
{
public:
    explicit ScopedHome (const juce::File& home)
    {
        if (const char* current = std::getenv ("HOME"))
        {
            hadHome = true;
            previous = current;
        }
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        if (hadHome)
            setenv ("HOME", previous.c_str(), 1);
        else
            unsetenv ("HOME");
    }

private:
    bool hadHome = false;
    std::string previous;
};

// The URI of the plug-in a bundle declares in its manifest.
juce::String lv2UriInBundle (const juce::File& bundle)
{
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString().toStdString();
    static const std::regex pluginDeclaration (R"(<([^>]+)>\s+a\s+lv2:Plugin\b)");
    std::smatch match;

    if (std::regex_search (manifest, match, pluginDeclaration))
        return juce::String (match[1].str());

    return {};
}

LoadedPlugin loadLv2 (const juce::File& bundle, double sampleRate, int blockSize)
{
    LoadedPlugin loaded;

    if (! bundle.getChildFile ("manifest.ttl").existsAsFile())
    {
        loaded.error = "\"" + bundle.getFullPathName() + "\" is not an LV2 bundle (it has no manifest.ttl)";
        return loaded;
    }

    const auto uri = lv2UriInBundle (bundle);

    if (uri.isEmpty())
    {
        loaded.error = "the LV2 bundle \"" + bundle.getFullPathName() + "\" declares no plug-in";
        return loaded;
    }

    {
        juce::TemporaryFile emptyHome;
        emptyHome.getFile().createDirectory();
        ScopedHome home (emptyHome.getFile());
        loaded.format = std::make_unique<juce::LV2PluginFormat>();
        emptyHome.getFile().deleteRecursively();
    }

    loaded.format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false,
                                          false);

    juce::OwnedArray<juce::PluginDescription> types;
    loaded.format->findAllTypesForFile (types, uri);

    if (types.isEmpty())
    {
        loaded.error = "the LV2 bundle \"" + bundle.getFullPathName() + "\" could not be loaded";
        return loaded;
    }

    // A system-wide bundle with the same URI is found first and would be
    // played instead; say so rather than render the wrong plug-in.
    if (types[0]->lastFileModTime != bundle.getLastModificationTime())
    {
        loaded.error = "another LV2 bundle with the URI <" + uri + "> is installed system-wide and hides \"" +
                       bundle.getFullPathName() + "\"";
        return loaded;
    }

    return instantiate (std::move (loaded), *types[0], bundle, sampleRate, blockSize);
}

LoadedPlugin loadVst3 (const juce::File& bundle, double sampleRate, int blockSize)
{
    LoadedPlugin loaded;
    loaded.format = std::make_unique<juce::VST3PluginFormat>();

    juce::OwnedArray<juce::PluginDescription> types;
    loaded.format->findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        loaded.error = "no VST3 plug-in could be loaded from \"" + bundle.getFullPathName() + "\"";
        return loaded;
    }

    return instantiate (std::move (loaded), *types[0], bundle, sampleRate, blockSize);
}

LoadedPlugin loadPlugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    LoadedPlugin loaded;

    if (! bundle.exists())
        loaded.error = "cannot find the plug-in \"" + bundle.getFullPathName() + "\"";
    else if (bundle.hasFileExtension ("vst3"))
        loaded = loadVst3 (bundle, sampleRate, blockSize);
    else if (bundle.hasFileExtension ("lv2") && bundle.isDirectory())
        loaded = loadLv2 (bundle, sampleRate, blockSize);
    else
        loaded.error = "\"" + bundle.getFullPathName() + "\" is neither a .vst3 nor a .lv2 bundle";

    return loaded;
}

//==============================================================================
// Parameters and programs

// The product's parameter ids. A hosted parameter does not always carry its
// id: JUCE's VST3 wrapper publishes a hash of it, its LV2 wrapper a URI
// ending in it. These let the renderer name what it finds.
const juce::StringArray productParameterIds { "octave", "ensemble", "rate",  "tone",
                                              "attack", "release",  "drive", "volume" };

// The VST3 parameter number JUCE's wrapper derives from a parameter id.
juce::String vst3NumberForId (const juce::String& id)
{
    return juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);
}

bool parameterHasId (juce::AudioProcessorParameter& parameter, const juce::String& id)
{
    auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter);

    if (withId == nullptr)
        return false;

    const auto hostedId = withId->getParameterID();
    return hostedId == id || hostedId.endsWith (":" + id) || hostedId == vst3NumberForId (id);
}

juce::String idOf (juce::AudioProcessorParameter& parameter)
{
    for (const auto& id : productParameterIds)
        if (parameterHasId (parameter, id))
            return id;

    if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        return withId->getParameterID().fromLastOccurrenceOf (":", false, false);

    return {};
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    for (auto* parameter : plugin.getParameters())
        if (parameterHasId (*parameter, id))
            return parameter;

    return nullptr;
}

juce::String knownIds (juce::AudioPluginInstance& plugin)
{
    juce::StringArray ids;

    for (auto* parameter : plugin.getParameters())
        if (const auto id = idOf (*parameter); productParameterIds.contains (id))
            ids.add (id);

    return ids.joinIntoString (", ");
}

// Where a predicate first holds walking from `start` in `direction`: the
// step doubles until it holds, then the gap is halved down to nothing.
// Returns NaN if it never holds.
template <typename Predicate> double crossing (Predicate holds, double start, double direction)
{
    double step = 1.0e-6 * juce::jmax (1.0, std::abs (start));

    while (! holds (start + direction * step))
    {
        step *= 2.0;

        if (step > 1.0e12)
            return std::numeric_limits<double>::quiet_NaN();
    }

    double outside = start, inside = start + direction * step;

    for (int i = 0; i < 64; ++i)
    {
        const double middle = 0.5 * (outside + inside);
        (holds (middle) ? inside : outside) = middle;
    }

    return inside;
}

// The hosted parameter is the only authority on its range, and it speaks
// only in normalised values and texts. Its text conversion clamps, so a value
// that lands on an end of the range is looked at more closely: the end is
// found where the conversion leaves 0 or 1, and the value is refused if it
// lies beyond that by more than the parameter's last step (a parameter that
// snaps to steps leaves the end half a step early), or than float rounding.
bool naturalToNormalised (juce::AudioProcessorParameter& parameter, double value, float& normalised)
{
    const auto toNormalised = [&parameter] (double v) { return parameter.getValueForText (juce::String (v, 9)); };

    normalised = toNormalised (value);

    if (normalised > 0.0f && normalised < 1.0f)
        return true;

    // 1 walks down from the top end, -1 up from the bottom end.
    const double inward = normalised >= 1.0f ? -1.0 : 1.0;
    const auto leftEnd = [&] (double v) { return inward < 0.0 ? toNormalised (v) < 1.0f : toNormalised (v) > 0.0f; };
    const double end = crossing (leftEnd, value, inward);

    if (! std::isfinite (end))
        return false;

    const float stair = toNormalised (end);
    const auto leftStair = [&] (double v)
    { return inward < 0.0 ? toNormalised (v) < stair : toNormalised (v) > stair; };
    const double stairEnd = crossing (leftStair, end, inward);
    const double step = std::isfinite (stairEnd) ? std::abs (stairEnd - end) : 0.0;

    const double beyond = (value - end) * -inward;
    return beyond <= step + 1.0e-6 * juce::jmax (1.0, std::abs (value));
}

int findProgram (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        if (plugin.getProgramName (i) == name)
            return i;

    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        if (plugin.getProgramName (i).equalsIgnoreCase (name))
            return i;

    return -1;
}

juce::String programNames (juce::AudioPluginInstance& plugin)
{
    juce::StringArray names;

    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        names.add ("\"" + plugin.getProgramName (i) + "\"");

    return names.joinIntoString (", ");
}

void listPlugin (juce::AudioPluginInstance& plugin)
{
    std::cout << plugin.getName() << "\n\nprograms:\n";

    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        std::cout << "  " << plugin.getProgramName (i) << "\n";

    std::cout << "\nparameters (id, name, current value):\n";

    // A VST3 wrapper adds bypass, program and MIDI controller parameters;
    // when the product's own are there, those are all a user can set.
    const bool isProduct = knownIds (plugin).isNotEmpty();

    for (auto* parameter : plugin.getParameters())
        if (const auto id = idOf (*parameter); id.isNotEmpty() && (! isProduct || productParameterIds.contains (id)))
            std::cout << "  " << id.paddedRight (' ', 10) << parameter->getName (40).paddedRight (' ', 16)
                      << parameter->getCurrentValueAsText() << "\n";
}

//==============================================================================
// MIDI

// Note-ons that the file never releases are released at its end, so that a
// truncated file still lets the render finish.
void releaseHangingNotes (juce::MidiMessageSequence& sequence)
{
    sequence.updateMatchedPairs();
    const double end = sequence.getEndTime();
    juce::Array<juce::MidiMessage> offs;

    for (auto* event : sequence)
        if (event->message.isNoteOn() && event->noteOffObject == nullptr)
            offs.add (juce::MidiMessage::noteOff (event->message.getChannel(), event->message.getNoteNumber())
                          .withTimeStamp (end));

    for (const auto& off : offs)
        sequence.addEvent (off);

    sequence.updateMatchedPairs();
}

bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& sequence, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "cannot find the MIDI file \"" + file.getFullPathName() + "\"";
        return false;
    }

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
    {
        error = "cannot read the MIDI file \"" + file.getFullPathName() + "\": " + stream.getStatus().getErrorMessage();
        return false;
    }

    juce::MidiFile midi;

    if (! midi.readFrom (stream, true))
    {
        error = "\"" + file.getFullPathName() + "\" is not a Standard MIDI File";
        return false;
    }

    midi.convertTimestampTicksToSeconds();

    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (auto* event : *midi.getTrack (t))
            if (! event->message.isMetaEvent())
                sequence.addEvent (event->message);

    if (sequence.getNumEvents() == 0)
    {
        error = "the MIDI file \"" + file.getFullPathName() + "\" has no events to play";
        return false;
    }

    releaseHangingNotes (sequence);
    return true;
}

// The built-in phrase: four slow chords in A minor in close string voicing,
// four notes each so a chord and the release of the one before fit in the
// eight voices, with a melody-less swell that shows the ensemble.
juce::MidiMessageSequence demoPhrase()
{
    struct Chord
    {
        double start, length;
        std::vector<int> notes;
    };

    const Chord chords[] = {
        { 0.0, 2.4, { 45, 57, 60, 64 } }, // A minor
        { 2.4, 2.4, { 41, 57, 60, 65 } }, // F major
        { 4.8, 2.4, { 48, 55, 60, 64 } }, // C major
        { 7.2, 2.4, { 43, 55, 59, 62 } }, // G major
        { 9.6, 3.6, { 45, 57, 60, 64 } }, // A minor, held
    };

    juce::MidiMessageSequence sequence;

    for (const auto& chord : chords)
    {
        for (const int note : chord.notes)
        {
            sequence.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 96).withTimeStamp (chord.start));
            sequence.addEvent (juce::MidiMessage::noteOff (1, note).withTimeStamp (chord.start + chord.length));
        }
    }

    sequence.updateMatchedPairs();
    return sequence;
}

//==============================================================================
// Rendering

// Trailing silence is held back and written only if sound follows, so the
// file ends at the last sample that is not exactly zero, or at the last MIDI
// event if that comes later, whatever the block size.
class TrimmingWriter
{
public:
    TrimmingWriter (juce::AudioFormatWriter& w, int channels) : writer (w), zeros (channels, 4096) { zeros.clear(); }

    bool write (const juce::AudioBuffer<float>& block, int channels, int numSamples)
    {
        int lastSound = -1;

        for (int ch = 0; ch < channels; ++ch)
        {
            const float* data = block.getReadPointer (ch);

            for (int s = numSamples - 1; s > lastSound; --s)
            {
                if (data[s] != 0.0f)
                {
                    lastSound = s;
                    break;
                }
            }

            for (int s = 0; s < numSamples; ++s)
            {
                peak = juce::jmax (peak, std::abs (data[s]));
                sumOfSquares += (double) data[s] * data[s];
            }
        }

        if (lastSound < 0)
        {
            heldSilence += numSamples;
            return true;
        }

        if (! flushSilence (heldSilence))
            return false;

        heldSilence = numSamples - (lastSound + 1);
        written += lastSound + 1;
        return writer.writeFromAudioSampleBuffer (block, 0, lastSound + 1);
    }

    // Pads with silence up to `length` if less than that has been written.
    bool finish (juce::int64 length) { return flushSilence (juce::jmin (heldSilence, length - written)); }

    juce::int64 silentRun() const noexcept { return heldSilence; }
    juce::int64 length() const noexcept { return written; }
    float peakLevel() const noexcept { return peak; }
    double sumSquares() const noexcept { return sumOfSquares; }

private:
    bool flushSilence (juce::int64 count)
    {
        while (count > 0)
        {
            const int n = (int) juce::jmin<juce::int64> (count, zeros.getNumSamples());

            if (! writer.writeFromAudioSampleBuffer (zeros, 0, n))
                return false;

            count -= n;
            written += n;
        }

        heldSilence = 0;
        return true;
    }

    juce::AudioFormatWriter& writer;
    juce::AudioBuffer<float> zeros;
    juce::int64 heldSilence = 0, written = 0;
    float peak = 0.0f;
    double sumOfSquares = 0.0;
};

class Progress
{
public:
    explicit Progress (bool enabled) : show (enabled && isatty (STDERR_FILENO)) {}

    // Appears only once a render has taken a moment, so short renders stay
    // quiet; the total is an upper bound, as the tail may end early.
    void update (double seconds, double upperBound)
    {
        if (! show)
            return;

        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (now - started < 1000.0 || now - lastShown < 200.0)
            return;

        lastShown = now;
        shown = true;
        std::cerr << "\rrendering " << juce::String (seconds, 1) << " s of at most " << juce::String (upperBound, 1)
                  << " s (" << juce::roundToInt (100.0 * seconds / upperBound) << " %)   " << std::flush;
    }

    ~Progress()
    {
        if (shown)
            std::cerr << "\r" << juce::String::repeatedString (" ", 60) << "\r" << std::flush;
    }

private:
    const bool show;
    bool shown = false;
    const double started = juce::Time::getMillisecondCounterHiRes();
    double lastShown = 0.0;
};

// Plays a fixed stretch of silence. Hosts pass queued parameter and program
// changes on at the next process call, and a freshly made instance (JUCE's
// LV2 hosting makes a new one in prepareToPlay) glides its smoothed values in
// from their initial settings; 50 ms covers both. The stretch is the same
// whatever the block size, so the render is too.
void settle (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::MidiBuffer none;

    for (int remaining = juce::roundToInt (0.05 * sampleRate); remaining > 0;)
    {
        const int n = juce::jmin (remaining, buffer.getNumSamples());
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
        block.clear();
        plugin.processBlock (block, none);
        remaining -= n;
    }
}

juce::String decibels (double gain)
{
    return gain > 0.0 ? juce::String (juce::Decibels::gainToDecibels (gain, -200.0), 1) + " dBFS" : "-inf dBFS";
}

int run (const RenderOptions& options)
{
    const auto output = resolve (options.outputPath);

    if (! options.list)
    {
        if (output.isDirectory())
            return fail ("cannot write \"" + output.getFullPathName() + "\": it is a folder");

        if (! output.getParentDirectory().isDirectory())
            return fail ("cannot write \"" + output.getFullPathName() + "\": the folder does not exist");

        if (! output.getParentDirectory().hasWriteAccess())
            return fail ("cannot write \"" + output.getFullPathName() + "\": the folder is not writable");
    }

    juce::MidiMessageSequence sequence;

    if (options.midiPath.isNotEmpty())
    {
        juce::String error;

        if (! readMidiFile (resolve (options.midiPath), sequence, error))
            return fail (error);
    }
    else
    {
        sequence = demoPhrase();
    }

    const auto bundle = options.pluginPath.isNotEmpty() ? resolve (options.pluginPath) : defaultPlugin();
    auto loaded = loadPlugin (bundle, options.sampleRate, options.blockSize);

    if (loaded.instance == nullptr)
        return fail (loaded.error);

    auto& plugin = *loaded.instance;

    if (options.list)
    {
        listPlugin (plugin);
        return 0;
    }

    // Every setting is checked before any is applied or a sample rendered.
    int program = -1;

    if (options.program.isNotEmpty())
    {
        program = findProgram (plugin, options.program);

        if (program < 0)
            return fail ("unknown program \"" + options.program + "\" (programs: " + programNames (plugin) + ")");
    }

    std::vector<std::pair<juce::AudioProcessorParameter*, float>> settings;

    for (const auto& [id, value] : options.settings)
    {
        auto* parameter = findParameter (plugin, id);

        if (parameter == nullptr)
            return fail ("unknown parameter \"" + id + "\" (parameters: " + knownIds (plugin) + ")");

        float normalised = 0.0f;

        if (! naturalToNormalised (*parameter, value, normalised))
            return fail ("the value " + juce::String (value) + " is outside the range of " + id + " (" +
                         parameter->getText (0.0f, 40) + " to " + parameter->getText (1.0f, 40) +
                         " as the plug-in displays it)");

        settings.emplace_back (parameter, normalised);
    }

    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    const int outputChannels = plugin.getTotalNumOutputChannels();

    if (outputChannels < 1)
        return fail ("the plug-in has no audio output");

    juce::AudioBuffer<float> buffer (channels, options.blockSize);

    plugin.setNonRealtime (true);
    plugin.setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);
    plugin.prepareToPlay (options.sampleRate, options.blockSize);

    // The program first and settled, so that the settings, which override
    // it, are not overwritten by a program change a host passes on later.
    if (program >= 0)
    {
        plugin.setCurrentProgram (program);
        settle (plugin, buffer, options.sampleRate);
    }

    for (const auto& [parameter, normalised] : settings)
        parameter->setValueNotifyingHost (normalised);

    settle (plugin, buffer, options.sampleRate);

    // Open the output before rendering: a path that cannot be written fails
    // now rather than after a long render. The temporary file sits beside the
    // target and replaces it only when complete.
    juce::TemporaryFile temporary (output);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (auto stream = temporary.getFile().createOutputStream(); stream != nullptr && stream->openedOk())
    {
        writer.reset (wav.createWriterFor (stream.get(), options.sampleRate, (unsigned int) outputChannels,
                                           options.bitDepth, {}, 0));
        if (writer != nullptr)
            stream.release(); // the writer owns it now
    }

    if (writer == nullptr)
        return fail ("cannot write \"" + output.getFullPathName() + "\"");

    const auto toSample = [&options] (double seconds)
    { return (juce::int64) std::llround (seconds * options.sampleRate); };

    const juce::int64 lastEvent = toSample (sequence.getEndTime());
    // The plug-in's reported tail bounds the wait; a render ends sooner once
    // the output has been exactly silent this long after the last event.
    // LV2 has no way to report a tail, so JUCE's LV2 hosting says 0; then
    // the silence alone ends the render, within a generous bound.
    const double reportedTail = plugin.getTailLengthSeconds();
    const double tailSeconds = reportedTail > 0.0 ? juce::jmin (reportedTail, 60.0) : 30.0;
    const juce::int64 limit = lastEvent + toSample (tailSeconds);
    const juce::int64 silenceToStop = toSample (0.5);

    TrimmingWriter trimming (*writer, outputChannels);
    Progress progress (! options.quiet);
    juce::MidiBuffer midi;
    int nextEvent = 0;

    for (juce::int64 position = 0; position < limit; position += options.blockSize)
    {
        midi.clear();

        for (; nextEvent < sequence.getNumEvents(); ++nextEvent)
        {
            const auto& message = sequence.getEventPointer (nextEvent)->message;
            const auto at = toSample (message.getTimeStamp());

            if (at >= position + options.blockSize)
                break;

            midi.addEvent (message, (int) (at - position));
        }

        buffer.clear();
        plugin.processBlock (buffer, midi);

        if (! trimming.write (buffer, outputChannels, options.blockSize))
            return fail ("cannot write \"" + output.getFullPathName() + "\" (disk full?)");

        progress.update ((double) (position + options.blockSize) / options.sampleRate,
                         (double) limit / options.sampleRate);

        if (position + options.blockSize >= lastEvent && trimming.silentRun() >= silenceToStop)
            break;
    }

    plugin.releaseResources();

    if (! trimming.finish (lastEvent))
        return fail ("cannot write \"" + output.getFullPathName() + "\" (disk full?)");

    writer.reset(); // completes the header

    if (! temporary.overwriteTargetFileWithTemporary())
        return fail ("cannot replace \"" + output.getFullPathName() + "\"");

    if (! options.quiet)
    {
        const auto length = trimming.length();
        const double rms = length > 0 ? std::sqrt (trimming.sumSquares() / ((double) length * outputChannels)) : 0.0;

        std::cout << "wrote " << output.getFullPathName() << ": "
                  << juce::String ((double) length / options.sampleRate, 2) << " s at " << options.sampleRate << " Hz, "
                  << outputChannels << " channel" << (outputChannels == 1 ? "" : "s") << ", " << options.bitDepth
                  << " bit" << (options.bitDepth == 32 ? " float" : "") << "; peak " << decibels (trimming.peakLevel())
                  << ", RMS " << decibels (rms) << std::endl;

        if (trimming.peakLevel() > 1.0f && options.bitDepth != 32)
            std::cout << "note: the output clips; lower the volume or write 32 bit float" << std::endl;
    }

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

    // VST3 and LV2 hosting expect a message thread; this one is it.
    juce::ScopedJuceInitialiser_GUI juce;
    return run (parsed.options);
}
