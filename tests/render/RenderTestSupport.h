#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "support/BuiltArtefacts.h"
#include "support/ChildProcess.h"
#include "support/MidiFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

// What the renderer tests share: the built artefacts, a way to run a program
// as a child process and see its exit status and both output streams, and
// MIDI and WAV files on disk.
namespace vyr::test
{
inline ChildResult runRenderer (const juce::StringArray& args)
{
    return runProgram (rendererBinary(), args);
}

struct Note
{
    int note;
    double start, end;
    int velocity;
};

// A one-track Standard MIDI File at 120 beats a minute, 960 ticks a beat, so
// a tick is exactly 1/1920 s.
inline void writeMidiFile (const juce::File& file, const std::vector<Note>& notes)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);

    for (const auto& n : notes)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, n.note, (juce::uint8) n.velocity), n.start * 1920.0);
        track.addEvent (juce::MidiMessage::noteOff (1, n.note), n.end * 1920.0);
    }

    track.updateMatchedPairs();

    ASSERT_TRUE (vyr::test::writeMidiFile (file, track, 960));
}

struct Wav
{
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
    bool isFloat = false;
    juce::AudioBuffer<float> audio;
};

inline std::optional<Wav> readWav (const juce::File& file)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (file), true));

    if (reader == nullptr)
        return std::nullopt;

    Wav wav;
    wav.sampleRate = reader->sampleRate;
    wav.bitsPerSample = reader->bitsPerSample;
    wav.isFloat = reader->usesFloatingPointData;
    wav.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&wav.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return wav;
}

// Two renders alike sample for sample, naming the first sample that differs.
inline void expectSameAudio (const Wav& got, const Wav& expected)
{
    ASSERT_EQ (got.audio.getNumChannels(), expected.audio.getNumChannels());
    ASSERT_EQ (got.audio.getNumSamples(), expected.audio.getNumSamples());

    for (int ch = 0; ch < got.audio.getNumChannels(); ++ch)
        for (int s = 0; s < got.audio.getNumSamples(); ++s)
            ASSERT_EQ (got.audio.getSample (ch, s), expected.audio.getSample (ch, s))
                << "channel " << ch << " sample " << s;
}

// A folder of its own for a test, removed with everything in it when the
// test ends, so a file left behind is noticed.
class ScratchFolder
{
public:
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File& path() const noexcept { return folder; }
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::StringArray fileNames() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

private:
    juce::TemporaryFile unusedName;
    const juce::File folder = unusedName.getFile();
};

// Index of the first sample that is not exactly zero on any channel, or -1.
inline int firstSound (const juce::AudioBuffer<float>& audio)
{
    for (int s = 0; s < audio.getNumSamples(); ++s)
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            if (audio.getSample (ch, s) != 0.0f)
                return s;
    return -1;
}
} // namespace vyr::test
