#include "RenderTestSupport.h"

#include <cmath>

using namespace vyr::test;

namespace
{
// Each test works in a folder of its own, so a leftover file is noticed.
class Renderer : public ::testing::Test
{
protected:
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    // Renders with 32 bit float output, so files compare exactly.
    Wav render (juce::StringArray args, const juce::String& name)
    {
        args.addArray ({ "--bits", "32", "-q", "-o", file (name).getFullPathName() });
        const auto result = runRenderer (args);
        EXPECT_TRUE (result.exitedWith (0)) << result.err;
        EXPECT_EQ (result.err, "");
        auto wav = readWav (file (name));
        EXPECT_TRUE (wav.has_value()) << name;
        return wav.value_or (Wav {});
    }
};

// Notes that start and end off any block boundary, overlap, and differ in
// velocity, so event placement and voice handling both show in the audio.
const std::vector<Note> phrase = {
    { 57, 0.25, 1.30, 100 },
    { 60, 0.6113, 1.90, 70 },
    { 64, 0.9377, 2.05, 127 },
    { 45, 1.1021, 2.2003, 90 },
};
constexpr double phraseEnd = 2.2003;

double rms (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int s = 0; s < audio.getNumSamples(); ++s)
            sum += (double) audio.getSample (ch, s) * audio.getSample (ch, s);
    return std::sqrt (sum / juce::jmax (1, audio.getNumChannels() * audio.getNumSamples()));
}
} // namespace

TEST_F (Renderer, BadInputGetsOneLineAndAnExitCodeAndLeavesNothingBehind)
{
    writeMidiFile (file ("good.mid"), phrase);
    file ("notes.txt").replaceWithText ("this is not MIDI\n");
    ASSERT_TRUE (file ("folder.mid").createDirectory());
    ASSERT_TRUE (file ("empty.vst3").createDirectory());
    ASSERT_TRUE (file ("empty.lv2").createDirectory());

    // A MIDI file cut off inside its first track.
    juce::MemoryBlock whole;
    ASSERT_TRUE (file ("good.mid").loadFileAsData (whole));
    file ("cut.mid").replaceWithData (whole.getData(), 30);

    const auto out = file ("out.wav").getFullPathName();
    const auto lv2 = builtLv2().getFullPathName();

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* expected; // a part of the message
    };

    const Case cases[] = {
        { { "--midi", file ("missing.mid").getFullPathName(), "-o", out }, 1, "cannot find the MIDI file" },
        { { "--midi", file ("folder.mid").getFullPathName(), "-o", out }, 1, "cannot find the MIDI file" },
        { { "--midi", file ("notes.txt").getFullPathName(), "-o", out }, 1, "is not a Standard MIDI File" },
        { { "--midi", file ("cut.mid").getFullPathName(), "-o", out }, 1, "MIDI" },
        { { "--program", "Bright Brass", "-o", out }, 1, "unknown program \"Bright Brass\" (programs: \"Orvane\"" },
        { { "--plugin", lv2, "--program", "Bright Brass", "-o", out }, 1, "unknown program" },
        { { "--set", "cutoff=1000", "-o", out }, 1, "unknown parameter \"cutoff\" (parameters: octave, ensemble" },
        { { "--plugin", lv2, "--set", "cutoff=1000", "-o", out }, 1, "unknown parameter \"cutoff\"" },
        { { "--set", "tone=20000", "-o", out }, 1, "outside the range of tone" },
        { { "--set", "tone=16001", "-o", out }, 1, "outside the range of tone" },
        { { "--set", "tone=499", "-o", out }, 1, "outside the range of tone" },
        { { "--set", "volume=6.01", "-o", out }, 1, "outside the range of volume" },
        { { "--set", "octave=101", "-o", out }, 1, "outside the range of octave" },
        { { "--set", "drive=3dB", "-o", out }, 1, "drive takes values in % (0 % to 100 %), not dB" },
        { { "--set", "attack=250 msec", "-o", out }, 2, "not one --set knows" },
        { { "--set", "release=0", "-o", out }, 1, "outside the range of release" },
        { { "--plugin", lv2, "--set", "rate=8.05", "-o", out }, 1, "outside the range of rate" },
        { { "--plugin", lv2, "--set", "attack=-1", "-o", out }, 1, "outside the range of attack" },
        { { "--rate", "0", "-o", out }, 2, "sample rate" },
        { { "--rate", "1e7", "-o", out }, 2, "sample rate" },
        { { "--block", "0", "-o", out }, 2, "block size" },
        { { "--block", "100000", "-o", out }, 2, "block size" },
        { { "--plugin", file ("missing.vst3").getFullPathName(), "-o", out }, 1, "cannot find the plug-in" },
        { { "--plugin", file ("notes.txt").getFullPathName(), "-o", out }, 1, "neither a .vst3 nor a .lv2" },
        { { "--plugin", file ("empty.vst3").getFullPathName(), "-o", out }, 1, "no VST3 plug-in" },
        { { "--plugin", file ("empty.lv2").getFullPathName(), "-o", out }, 1, "not an LV2 bundle" },
        { { "-o", file ("no such folder/out.wav").getFullPathName() }, 1, "folder does not exist" },
        { { "-o", folder.getFullPathName() }, 1, "it is a folder" },
        // Not writable even by root: the failure comes when the file is made.
        { { "-o", "/proc/rezudo-render-test.wav" }, 1, "cannot write" },
        { { "--frobnicate", "-o", out }, 2, "unknown option" },
    };

    const auto before = filesInFolder();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" ").toStdString());
        const auto result = runRenderer (c.args);

        EXPECT_TRUE (result.exitedWith (c.exitCode)) << "status " << result.status;
        EXPECT_TRUE (result.err.startsWith ("rezudo-render: error: ")) << result.err;
        EXPECT_TRUE (result.err.contains (c.expected)) << result.err;
        EXPECT_EQ (result.err.trimEnd().indexOfChar ('\n'), -1) << "more than one line: " << result.err;
        EXPECT_EQ (filesInFolder(), before);
    }

    if (geteuid() != 0)
    {
        // Root reads anything, so this case only means something for others.
        file ("locked.mid").replaceWithData (whole.getData(), whole.getSize());
        file ("locked.mid").setReadOnly (true);
        chmod (file ("locked.mid").getFullPathName().toRawUTF8(), 0);
        const auto result = runRenderer ({ "--midi", file ("locked.mid").getFullPathName(), "-o", out });
        EXPECT_TRUE (result.exitedWith (1));
        EXPECT_TRUE (result.err.contains ("cannot read the MIDI file")) << result.err;
    }
}

TEST_F (Renderer, AFailedRenderLeavesAnEarlierFileAsItWas)
{
    file ("out.wav").replaceWithText ("an earlier render");
    const auto result = runRenderer ({ "--program", "Nope", "-o", file ("out.wav").getFullPathName() });

    EXPECT_TRUE (result.exitedWith (1));
    EXPECT_EQ (file ("out.wav").loadFileAsString(), "an earlier render");
    EXPECT_EQ (filesInFolder(), juce::StringArray ({ "out.wav" }));
}

TEST_F (Renderer, Vst3AndLv2PlayAMidiFileToTheSameSamples)
{
    writeMidiFile (file ("phrase.mid"), phrase);
    const juce::StringArray settings { "--midi",    file ("phrase.mid").getFullPathName(),
                                       "--program", "Dark Strings",
                                       "--set",     "tone=3000",
                                       "--set",     "volume=-4",
                                       "--block",   "256" };

    auto vst3Args = settings;
    vst3Args.addArray ({ "--plugin", builtVst3().getFullPathName() });
    auto lv2Args = settings;
    lv2Args.addArray ({ "--plugin", builtLv2().getFullPathName() });

    const auto vst3 = render (vst3Args, "vst3.wav");
    const auto lv2 = render (lv2Args, "lv2.wav");

    ASSERT_EQ (vst3.audio.getNumChannels(), 2);
    EXPECT_GT (rms (vst3.audio), 0.01);

    // Both wrappers hand the whole block and its MIDI, with sample offsets, to
    // the same processBlock, and the renderer gives both the same settling
    // silence, so nothing differs: the audio is equal sample for sample.
    expectSameAudio (vst3, lv2);

    // And the program and settings reached the plug-in: with neither, the
    // same phrase sounds different.
    const auto plain = render ({ "--midi", file ("phrase.mid").getFullPathName(), "--block", "256" }, "plain.wav");
    EXPECT_GT (std::abs (rms (plain.audio) - rms (vst3.audio)), 0.1 * rms (plain.audio));
}

// Events land on their own sample whatever the block size, and the audio is
// the same to the bit: nothing the plug-in computes depends on where a host
// splits its blocks. An event moved to a block boundary would change
// thousands of samples.
TEST_F (Renderer, BlockSizeMovesNoEvent)
{
    writeMidiFile (file ("phrase.mid"), phrase);
    const auto midi = file ("phrase.mid").getFullPathName();

    const auto reference = render ({ "--midi", midi, "--block", "512" }, "512.wav");

    const auto expectEqual = [&reference] (const Wav& other)
    {
        ASSERT_EQ (other.audio.getNumChannels(), reference.audio.getNumChannels());
        ASSERT_EQ (other.audio.getNumSamples(), reference.audio.getNumSamples());
        EXPECT_EQ (firstSound (other.audio), firstSound (reference.audio));

        for (int ch = 0; ch < reference.audio.getNumChannels(); ++ch)
        {
            int differing = 0;
            for (int s = 0; s < reference.audio.getNumSamples(); ++s)
                differing += other.audio.getSample (ch, s) != reference.audio.getSample (ch, s) ? 1 : 0;
            EXPECT_EQ (differing, 0) << "channel " << ch;
        }
    };

    // Block sizes that put every event at a different offset in its block.
    for (const char* block : { "1000", "97", "13" })
    {
        SCOPED_TRACE (block);
        expectEqual (render ({ "--midi", midi, "--block", block }, juce::String (block) + ".wav"));
    }

    SCOPED_TRACE ("LV2, 97");
    expectEqual (render ({ "--midi", midi, "--block", "97", "--plugin", builtLv2().getFullPathName() }, "lv2-97.wav"));
}

TEST_F (Renderer, NotesStartOnTheirSampleAndTheFileEndsWithTheRelease)
{
    writeMidiFile (file ("phrase.mid"), phrase);

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto name = juce::String (rate) + ".wav";
        const auto wav = render ({ "--midi", file ("phrase.mid").getFullPathName(), "--rate", juce::String (rate),
                                   "--set", "release=0.4", "--set", "attack=0.01" },
                                 name);

        EXPECT_EQ (wav.sampleRate, rate);

        // The first note at 0.25 s; a linear attack starts from zero, so its
        // first sound is on the note's sample or the one after.
        const int noteOn = (int) std::lround (0.25 * rate);
        const int first = firstSound (wav.audio);
        EXPECT_GE (first, noteOn);
        EXPECT_LE (first, noteOn + 1);

        // The file ends once the last release (0.4 s), the ensemble's delay
        // lines and the DC blocker's decay (about 0.4 s) have run out, long
        // before the 8 s tail the plug-in reports, and its last sample is
        // sound, not padding.
        const double seconds = wav.audio.getNumSamples() / rate;
        EXPECT_GT (seconds, phraseEnd + 0.4);
        EXPECT_LT (seconds, phraseEnd + 0.4 + 0.6);

        const int last = wav.audio.getNumSamples() - 1;
        EXPECT_TRUE (wav.audio.getSample (0, last) != 0.0f || wav.audio.getSample (1, last) != 0.0f);
    }
}

TEST_F (Renderer, DemoPhraseThroughTheDefaultPluginWithItsSummary)
{
    const auto target = file ("demo.wav");
    const auto result = runRenderer ({ "--bits", "32", "-o", target.getFullPathName() });

    ASSERT_TRUE (result.exitedWith (0)) << result.err;

    const auto wav = readWav (target);
    ASSERT_TRUE (wav.has_value());
    EXPECT_EQ (wav->sampleRate, 48000.0);
    EXPECT_EQ (wav->audio.getNumChannels(), 2);

    // The phrase's last chord ends at 13.2 s, then the default 0.6 s release
    // and the DC blocker's decay (about 0.4 s).
    const double seconds = wav->audio.getNumSamples() / 48000.0;
    EXPECT_GT (seconds, 13.2 + 0.55);
    EXPECT_LT (seconds, 13.2 + 0.6 + 0.6);
    EXPECT_GT (rms (wav->audio), 0.05);

    // The summary reports what was written.
    const float peak = wav->audio.getMagnitude (0, wav->audio.getNumSamples());
    const auto summary = result.out.trim();
    EXPECT_TRUE (summary.startsWith ("wrote " + target.getFullPathName())) << summary;
    EXPECT_TRUE (summary.contains (juce::String (seconds, 2) + " s at 48000 Hz, 2 channels, 32 bit float")) << summary;
    EXPECT_TRUE (summary.contains ("peak " + juce::String (juce::Decibels::gainToDecibels (peak), 1) + " dBFS"))
        << summary << " / " << peak;
    EXPECT_TRUE (summary.contains ("RMS " + juce::String (juce::Decibels::gainToDecibels (rms (wav->audio)), 1)))
        << summary;

    // The same render in 16 bits is the float one rounded to 16 bit steps.
    const auto target16 = file ("demo16.wav");
    ASSERT_TRUE (runRenderer ({ "-q", "--bits", "16", "-o", target16.getFullPathName() }).exitedWith (0));
    const auto wav16 = readWav (target16);
    ASSERT_TRUE (wav16.has_value());
    EXPECT_EQ (wav16->bitsPerSample, 16u);
    ASSERT_EQ (wav16->audio.getNumSamples(), wav->audio.getNumSamples());

    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int s = 0; s < wav->audio.getNumSamples(); ++s)
            worst = juce::jmax (worst, std::abs (wav16->audio.getSample (ch, s) - wav->audio.getSample (ch, s)));
    EXPECT_LE (worst, 1.0f / 32768.0f);
}

TEST_F (Renderer, ListShowsTheProgramsAndParametersOfEitherFormat)
{
    for (const auto& bundle : { builtVst3(), builtLv2() })
    {
        SCOPED_TRACE (bundle.getFullPathName().toStdString());
        const auto result = runRenderer ({ "--list", "--plugin", bundle.getFullPathName() });
        ASSERT_TRUE (result.exitedWith (0)) << result.err;

        for (const char* expected : { "Orvane", "Dark Strings", "Silky High", "Fast Swirl", "octave", "ensemble",
                                      "rate", "tone", "attack", "release", "drive", "volume" })
            EXPECT_TRUE (result.out.contains (expected)) << expected << "\n" << result.out;

        EXPECT_FALSE (result.out.contains ("MIDI CC")) << result.out;
    }
}
