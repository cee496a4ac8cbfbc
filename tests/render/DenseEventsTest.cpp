#include "RenderTestSupport.h"

using namespace vyr::test;

// A player's fast runs and chords put events a few samples apart. Each must
// sound on its own sample whatever block size the host uses: a note moved to
// an earlier event's sample would change the render from one block size to
// the next.
namespace
{
// 24000 ticks a beat at 120 beats a minute: one tick is one sample at 48 kHz.
void writeSampleExactMidiFile (const juce::File& file, int& lastEventSample)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);

    // Forty notes, each starting 1 to 31 samples after the one before, so
    // more than eight overlap and voices are stolen; each ends after a
    // different few hundred to few thousand samples.
    int start = 4800;
    lastEventSample = 0;
    for (int i = 0; i < 40; ++i)
    {
        start += 1 + (i * 7) % 31;
        const int end = start + 300 + (i * 977) % 4000;
        const int note = 40 + (i * 5) % 48;
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (40 + i * 2)), start);
        track.addEvent (juce::MidiMessage::noteOff (1, note), end);
        lastEventSample = std::max (lastEventSample, end);
    }

    track.sort();
    track.updateMatchedPairs();

    ASSERT_TRUE (vyr::test::writeMidiFile (file, track, 24000));
}
} // namespace

TEST (DenseEvents, EventsOneToThirtyOneSamplesApartRenderTheSameAtEveryBlockSize)
{
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());

    int lastEvent = 0;
    const auto midiFile = folder.getChildFile ("dense.mid");
    writeSampleExactMidiFile (midiFile, lastEvent);

    const auto render = [&] (const char* block)
    {
        const auto out = folder.getChildFile (juce::String (block) + ".wav");
        const auto result = runRenderer ({ "--midi", midiFile.getFullPathName(), "--rate", "48000", "--block", block,
                                           "--set", "attack=0.01", "--bits", "32", "-q", "-o", out.getFullPathName() });
        EXPECT_TRUE (result.exitedWith (0)) << result.err;
        auto wav = readWav (out);
        EXPECT_TRUE (wav.has_value());
        return wav.value_or (Wav {});
    };

    const auto reference = render ("512");
    ASSERT_GT (reference.audio.getNumSamples(), lastEvent);
    EXPECT_GE (firstSound (reference.audio), 4800);

    for (const char* block : { "64", "31", "7" })
    {
        SCOPED_TRACE (block);
        const auto other = render (block);
        ASSERT_EQ (other.audio.getNumChannels(), reference.audio.getNumChannels());
        ASSERT_EQ (other.audio.getNumSamples(), reference.audio.getNumSamples());

        for (int ch = 0; ch < reference.audio.getNumChannels(); ++ch)
        {
            int differing = 0;
            for (int s = 0; s < reference.audio.getNumSamples(); ++s)
                differing += other.audio.getSample (ch, s) != reference.audio.getSample (ch, s) ? 1 : 0;
            EXPECT_EQ (differing, 0) << "channel " << ch;
        }
    }

    folder.deleteRecursively();
}
