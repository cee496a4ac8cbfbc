#include "render/WavOutput.h"
#include "RenderTestSupport.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <csignal>
#include <cstring>
#include <sstream>

using namespace vyr::test;

namespace
{
// A stereo block of `length` samples, silent except for the samples listed,
// which are set on the channel given.
struct Sound
{
    int channel, sample;
    float value;
};

juce::AudioBuffer<float> block (int length, std::initializer_list<Sound> sounds)
{
    juce::AudioBuffer<float> b (2, length);
    b.clear();
    for (const auto& s : sounds)
        b.setSample (s.channel, s.sample, s.value);
    return b;
}

// Writes the blocks in order through a WavOutput and finishes it.
std::optional<Wav> writeBlocks (const juce::File& target, const std::vector<juce::AudioBuffer<float>>& blocks,
                                juce::int64 minimumLength, int bits = 32)
{
    rezudo::WavOutput out (target, bits);
    EXPECT_TRUE (out.open (48000.0, 2)) << out.error();

    for (const auto& b : blocks)
        EXPECT_TRUE (out.write (b, b.getNumSamples())) << out.error();

    EXPECT_TRUE (out.finish (minimumLength)) << out.error();
    EXPECT_EQ (out.length(), readWav (target).value_or (Wav {}).audio.getNumSamples());
    return readWav (target);
}
} // namespace

// Where a file ends: at its last sound on either channel, or at the length
// asked for when that is later, whatever the blocks were.
TEST (WavOutput, TrailingSilenceIsTrimmedAndSilenceBeforeSoundKept)
{
    ScratchFolder scratch;

    struct Case
    {
        const char* name;
        std::vector<juce::AudioBuffer<float>> blocks;
        juce::int64 minimumLength;
        int expectedLength;
    };

    const Case cases[] = {
        { "sound, then silence in the same block", { block (256, { { 0, 99, 0.5f } }) }, 0, 100 },
        { "the last sound on the right channel only",
          { block (256, { { 0, 10, 0.5f }, { 1, 200, -0.25f } }) },
          0,
          201 },
        { "whole silent blocks between sounds are kept",
          { block (256, { { 0, 0, 0.5f } }), block (256, {}), block (256, { { 1, 10, 0.1f } }), block (256, {}) },
          0,
          256 + 256 + 11 },
        { "a sound on a block's last sample", { block (64, { { 0, 63, 0.5f } }), block (64, {}) }, 0, 64 },
        { "nothing but silence", { block (256, {}), block (256, {}) }, 0, 0 },
        { "silence padded to the length asked for", { block (256, {}), block (256, {}) }, 300, 300 },
        { "a sound padded with silence up to the length asked for",
          { block (256, { { 0, 5, 0.5f } }), block (256, {}), block (256, {}) },
          700,
          700 },
        { "padding that only silence already played can give", { block (256, { { 0, 5, 0.5f } }) }, 1000, 256 },
        { "a length asked for that is shorter cuts nothing", { block (256, { { 0, 200, 0.5f } }) }, 50, 201 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto target = scratch.file ("out.wav");
        const auto wav = writeBlocks (target, c.blocks, c.minimumLength);
        ASSERT_TRUE (wav.has_value());
        ASSERT_EQ (wav->audio.getNumSamples(), c.expectedLength);

        // What is written is the blocks played back to back, sample for sample.
        int position = 0;
        for (const auto& b : c.blocks)
        {
            for (int s = 0; s < b.getNumSamples() && position + s < c.expectedLength; ++s)
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ (wav->audio.getSample (ch, position + s), b.getSample (ch, s))
                        << "channel " << ch << " sample " << position + s;
            position += b.getNumSamples();
        }

        target.deleteFile();
    }
}

TEST (WavOutput, HeaderCarriesTheRateChannelsAndSampleFormat)
{
    ScratchFolder scratch;

    struct Case
    {
        double rate;
        int channels, bits;
    };

    for (const auto& c : { Case { 44100.0, 2, 16 }, Case { 96000.0, 1, 24 }, Case { 8000.0, 2, 32 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.channels) + " ch, " + juce::String (c.bits));
        const auto target = scratch.file (juce::String (c.bits) + ".wav");
        rezudo::WavOutput out (target, c.bits);
        ASSERT_TRUE (out.open (c.rate, c.channels));

        juce::AudioBuffer<float> ramp (c.channels, 100);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int s = 0; s < 100; ++s)
                ramp.setSample (ch, s, (float) (s + 1) / 128.0f * (ch == 0 ? 1.0f : -1.0f));

        ASSERT_TRUE (out.write (ramp, 100));
        ASSERT_TRUE (out.finish (0));

        const auto wav = readWav (target);
        ASSERT_TRUE (wav.has_value());
        EXPECT_EQ (wav->sampleRate, c.rate);
        EXPECT_EQ (wav->audio.getNumChannels(), c.channels);
        EXPECT_EQ (wav->bitsPerSample, (unsigned int) c.bits);
        EXPECT_EQ (wav->isFloat, c.bits == 32);
        ASSERT_EQ (wav->audio.getNumSamples(), 100);

        // Multiples of 1/128 are exact in every format.
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ (wav->audio.getSample (ch, 49), ramp.getSample (ch, 49));
    }
}

// The target is replaced only by a complete file; until then an earlier
// file there stays as it was, and an unfinished render leaves nothing.
TEST (WavOutput, TheTargetIsReplacedOnlyWhenTheFileIsComplete)
{
    ScratchFolder scratch;
    const auto target = scratch.file ("take.wav");
    target.replaceWithText ("an earlier take");

    {
        rezudo::WavOutput out (target, 24);
        ASSERT_TRUE (out.open (48000.0, 2));
        ASSERT_TRUE (out.write (block (512, { { 0, 3, 0.5f } }), 512));
        EXPECT_EQ (target.loadFileAsString(), "an earlier take");
    }

    EXPECT_EQ (target.loadFileAsString(), "an earlier take");
    EXPECT_EQ (scratch.fileNames(), juce::StringArray ({ "take.wav" }));

    rezudo::WavOutput out (target, 24);
    ASSERT_TRUE (out.open (48000.0, 2));
    ASSERT_TRUE (out.write (block (512, { { 0, 3, 0.5f } }), 512));
    ASSERT_TRUE (out.finish (0));

    EXPECT_EQ (scratch.fileNames(), juce::StringArray ({ "take.wav" }));
    const auto wav = readWav (target);
    ASSERT_TRUE (wav.has_value());
    EXPECT_EQ (wav->audio.getNumSamples(), 4);
}

TEST (WavOutput, PlacesThatCannotBeWrittenAreNamed)
{
    ScratchFolder scratch;
    ASSERT_TRUE (scratch.file ("folder.wav").createDirectory());
    ASSERT_TRUE (scratch.file ("notes.txt").replaceWithText ("not a folder"));
    ASSERT_EQ (symlink ("loop.wav", scratch.file ("loop.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("missing/out.wav", scratch.file ("nowhere.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("folder.wav", scratch.file ("to-folder.wav").getFullPathName().toRawUTF8()), 0);

    // A socket cannot hold a file, and opening one for writing fails.
    const int listener = socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto socketPath = scratch.file ("socket.wav").getFullPathName();
    ASSERT_LT ((size_t) socketPath.getNumBytesAsUTF8(), sizeof (address.sun_path));
    std::strcpy (address.sun_path, socketPath.toRawUTF8());
    ASSERT_EQ (bind (listener, (const sockaddr*) &address, sizeof (address)), 0);

    struct Case
    {
        juce::File target;
        const char* expected; // empty: worth trying
    };

    const Case cases[] = {
        { scratch.file ("out.wav"), "" },
        { scratch.file ("folder.wav"), "it is a folder" },
        { scratch.file ("missing/out.wav"), "the folder does not exist" },
        { scratch.file ("notes.txt/out.wav"), "the folder does not exist" },
        { scratch.file ("to-folder.wav"), "it is a folder" },
        { scratch.file ("loop.wav"), "too many levels of symbolic links" },
        { scratch.file ("nowhere.wav"), "the folder does not exist (the link leads to" },
        { scratch.file ("socket.wav"), "it is a socket" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target.getFullPathName().toStdString());
        const auto problem = rezudo::outputProblem (c.target);

        if (*c.expected == 0)
        {
            EXPECT_EQ (problem, "");
            continue;
        }

        EXPECT_TRUE (problem.startsWith ("cannot write \"" + c.target.getFullPathName() + "\"")) << problem;
        EXPECT_TRUE (problem.contains (c.expected)) << problem;
    }

    if (geteuid() != 0)
    {
        // Root writes anywhere, so this case only means something for others.
        const auto locked = scratch.file ("locked");
        ASSERT_TRUE (locked.createDirectory());
        const auto shared = locked.getChildFile ("shared.wav");
        shared.replaceWithText ("an earlier take");
        ASSERT_EQ (
            link (shared.getFullPathName().toRawUTF8(), scratch.file ("shared.wav").getFullPathName().toRawUTF8()), 0);
        chmod (locked.getFullPathName().toRawUTF8(), 0555);

        EXPECT_TRUE (rezudo::outputProblem (locked.getChildFile ("out.wav")).contains ("the folder is not writable"));

        // A file with other hard links is written in place, so what counts
        // is whether the file can be written, not its folder.
        EXPECT_EQ (rezudo::outputProblem (shared), "");
        chmod (shared.getFullPathName().toRawUTF8(), 0444);
        EXPECT_TRUE (rezudo::outputProblem (shared).endsWith ("it is not writable"));
        chmod (locked.getFullPathName().toRawUTF8(), 0755);
    }

    close (listener);

    // A place the checks let through can still refuse the file itself.
    rezudo::WavOutput out (juce::File ("/proc/rezudo-render-test.wav"), 24);
    EXPECT_FALSE (out.open (48000.0, 2));
    EXPECT_TRUE (out.error().startsWith ("cannot write \"/proc/rezudo-render-test.wav\": ")) << out.error();
}

TEST (WavOutput, SummaryReportsLengthFormatAndLevels)
{
    ScratchFolder scratch;

    struct Case
    {
        int channels, bits;
        float level;
        const char* format;
        const char* levels;
        bool clips;
    };

    // A full-scale square wave's peak and RMS are both its level.
    const Case cases[] = {
        { 2, 24, 0.5f, "2 channels, 24 bit", "peak -6.0 dBFS, RMS -6.0 dBFS", false },
        { 1, 32, 2.0f, "1 channel, 32 bit float", "peak 6.0 dBFS, RMS 6.0 dBFS", false },
        { 2, 16, 2.0f, "2 channels, 16 bit", "peak 6.0 dBFS, RMS 6.0 dBFS", true },
        { 2, 24, 0.0f, "2 channels, 24 bit", "peak -inf dBFS, RMS -inf dBFS", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.format);
        const auto target = scratch.file ("out.wav");
        rezudo::WavOutput out (target, c.bits);
        ASSERT_TRUE (out.open (48000.0, c.channels));

        juce::AudioBuffer<float> square (c.channels, 24000);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int s = 0; s < square.getNumSamples(); ++s)
                square.setSample (ch, s, (s & 1) != 0 ? c.level : -c.level);

        ASSERT_TRUE (out.write (square, square.getNumSamples()));
        ASSERT_TRUE (out.finish (c.level > 0.0f ? 0 : 12000));

        std::ostringstream text;
        out.printSummary (text);
        const auto summary = juce::String (text.str());
        const auto seconds = c.level > 0.0f ? "0.50 s" : "0.25 s";

        EXPECT_EQ (summary.upToFirstOccurrenceOf ("\n", true, false), "wrote " + target.getFullPathName() + ": " +
                                                                          seconds + " at 48000 Hz, " + c.format + "; " +
                                                                          c.levels + "\n");
        EXPECT_EQ (summary.contains ("note: the output clips"), c.clips) << summary;
        target.deleteFile();
    }
}

// A disk that fills as the file is closed: the writer's last writes fail
// without telling it, so the file must be checked, and the render refused
// rather than a truncated file put in place of the target.
TEST (WavOutput, AFileCutShortAtTheLastWriteIsReportedAndNotKept)
{
    ScratchFolder scratch;
    // A second of sound in a render's small blocks, which the file stream
    // gathers and writes out as it fills; the last of them stay gathered
    // until the file is closed.
    std::vector<juce::AudioBuffer<float>> blocks;
    for (int i = 0; i < 94; ++i)
        blocks.push_back (block (512, { { 0, 511, 0.5f } }));

    const auto full = scratch.file ("full.wav");
    ASSERT_TRUE (writeBlocks (full, blocks, 0).has_value());
    const auto fullSize = full.getSize();

    // A file-size limit just under the finished size: every write before
    // the writer closes fits, the last one does not.
    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    const auto previousSignal = signal (SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    limited.rlim_cur = (rlim_t) fullSize - 512;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

    const auto target = scratch.file ("cut.wav");
    rezudo::WavOutput out (target, 32);
    const bool opened = out.open (48000.0, 2);
    bool wrote = opened;
    for (const auto& b : blocks)
        wrote = wrote && out.write (b, b.getNumSamples());

    const bool finished = wrote && out.finish (0);

    setrlimit (RLIMIT_FSIZE, &previous);
    signal (SIGXFSZ, previousSignal);

    ASSERT_TRUE (wrote) << out.error();
    EXPECT_FALSE (finished);
    EXPECT_TRUE (out.error().contains ("disk full")) << out.error();
    EXPECT_FALSE (target.exists());
}
