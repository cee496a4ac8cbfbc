#include "support/BufferMatch.h"
#include "support/ProcessorFixture.h"
#include "support/ProcessorSupport.h"

#include <cmath>
#include <vector>

using namespace vyr::test;

// The faults a musician hears in an instrument's output, measured on the
// rendered audio: clicks at a stolen note, at the start and while the
// Ensemble knob turns, an offset on the output, and tails that never reach
// digital silence.
namespace
{
constexpr double rate = 48000.0;

void playChord (ProcessorFixture& f, const std::vector<int>& notes, int velocity = 100)
{
    for (int note : notes)
        f.noteOn (note, velocity);
}

const std::vector<int> eightNotes { 48, 52, 55, 59, 60, 64, 67, 71 };
} // namespace

// A ninth note steals a voice. The stolen note, isolated as the voices'
// output with the ninth note minus the output without it, falls from its
// level to nothing as a straight ramp over 5 ms instead of stopping dead.
TEST (CleanSound, AStolenNoteFadesOutAsARampNotAStep)
{
    const int fadeLength = (int) std::ceil (0.005 * rate);

    for (const int cutAt : { 100, 317, 501 })
    {
        SCOPED_TRACE (cutAt);
        ProcessorFixture with (rate, 2048, 2), without (rate, 2048, 2);

        for (auto* f : { &with, &without })
        {
            setParameter (f->processor, "attack", 0.01f);
            playChord (*f, eightNotes);
            f->renderVoices (4800);

            // A slow attack keeps the stealing note itself out of the way.
            setParameter (f->processor, "attack", 3.0f);
        }

        with.noteOn (62, 100, cutAt);
        const auto a = with.renderVoices (2048), b = without.renderVoices (2048);

        std::vector<float> diff (2048);
        for (size_t i = 0; i < diff.size(); ++i)
            diff[i] = a.audio[0][i] - b.audio[0][i];

        for (int i = 0; i < cutAt; ++i)
            ASSERT_EQ (diff[(size_t) i], 0.0f) << i;

        // The stolen note's level, once the fade is over.
        float level = 0.0f;
        for (int i = cutAt + fadeLength; i < cutAt + fadeLength + 1000; ++i)
            level = std::max (level, std::abs (diff[(size_t) i]));
        ASSERT_GT (level, 0.05f);

        // k samples into the fade, at most k / N of the note has gone.
        for (int k = 1; k <= fadeLength; ++k)
        {
            const float bound = (1.05f * (float) k / (float) fadeLength + 0.01f) * level;
            ASSERT_LE (std::abs (diff[(size_t) (cutAt + k - 1)]), bound) << "sample " << k << " of the fade";
        }
    }
}

// The biased curve rectifies; the output must not carry its offset. A plain
// average would pick up the chord itself, so the mean is weighted by a Hann
// window over three seconds of a held chord at full drive and 0 dB.
TEST (CleanSound, AHeldChordAtFullDriveHasNoOffset)
{
    ProcessorFixture f (rate, 512, 2);
    setParameter (f.processor, "drive", 1.0f);
    setParameter (f.processor, "volume", 0.0f);

    const int settle = (int) rate, length = (int) (3.0 * rate);
    playChord (f, eightNotes, 127);
    const auto out = f.render (settle + length);

    for (const auto& channel : out.audio)
    {
        double weighted = 0.0, weights = 0.0, peak = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * (i + 0.5) / length);
            const double x = channel[(size_t) (settle + i)];
            weighted += w * x;
            weights += w;
            peak = std::max (peak, std::abs (x));
        }

        EXPECT_GT (peak, 0.3); // the chord really sounds
        EXPECT_LT (std::abs (weighted / weights), 1.0e-4);
    }
}

// A fresh instance given silence gives exact silence from its first sample,
// whatever the drive and volume, in mono and stereo.
TEST (CleanSound, AFreshInstanceStartsInExactSilence)
{
    for (const int channels : { 1, 2 })
        for (const float drive : { 0.0f, 0.15f, 1.0f })
            for (const float volume : { -60.0f, -10.0f, 6.0f })
            {
                SCOPED_TRACE (testing::Message()
                              << channels << " channel(s), drive " << drive << ", volume " << volume);
                ProcessorFixture f (rate, 256, channels);
                setParameter (f.processor, "drive", drive);
                setParameter (f.processor, "volume", volume);
                EXPECT_TRUE (exactSilence (f.render (1024).audio));
            }
}

// A host automates Ensemble with one new value per block, from 0 to 1 over
// two seconds and back. The delay must glide, not jump at the block
// boundaries: above 6 kHz a dark pad has as much energy next to the
// boundaries as in the rest of the blocks.
TEST (CleanSound, TurningTheEnsembleKnobDoesNotCrackle)
{
    constexpr int block = 512, near = 4;
    ProcessorFixture f (rate, block, 2);
    f.processor.setCurrentProgram (1); // Dark Strings
    setParameter (f.processor, "ensemble", 0.0f);
    playChord (f, eightNotes);

    Rendered out;
    const int settleBlocks = (int) (1.5 * rate) / block, turnBlocks = (int) (2.0 * rate) / block;
    for (int b = 0; b < settleBlocks + 2 * turnBlocks; ++b)
    {
        const int turned = b - settleBlocks + 1;
        if (turned > 0)
            setParameter (f.processor, "ensemble",
                          (float) (turned <= turnBlocks ? turned : 2 * turnBlocks - turned) / (float) turnBlocks);

        out.append (f.renderBlock (block));
    }

    double atBoundaries = 0.0, elsewhere = 0.0;
    for (auto& channel : out.audio)
    {
        // Eighth-order high-pass at 6 kHz.
        juce::IIRFilter highPass[4];
        for (auto& filter : highPass)
        {
            filter.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 6000.0));
            filter.processSamples (channel.data(), (int) channel.size());
        }

        for (int b = settleBlocks + 1; b < settleBlocks + 2 * turnBlocks; ++b)
            for (int i = -near; i < block - near; ++i)
            {
                const double x = channel[(size_t) (b * block + i)];
                (i < near ? atBoundaries : elsewhere) += x * x;
            }
    }

    ASSERT_GT (elsewhere, 0.0);
    const double perSampleRatio = (atBoundaries / (2 * near)) / (elsewhere / (block - 2 * near));
    EXPECT_LT (10.0 * std::log10 (perSampleRatio), 1.0);
}

// After the last release, the ensemble's lines, the drive and the DC blocker
// all come to rest: the output is exact digital silence and the meter 0.
TEST (CleanSound, NotesEndInExactSilence)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        ProcessorFixture f (rate, 512, channels);
        setParameter (f.processor, "drive", 1.0f);
        setParameter (f.processor, "volume", 6.0f);
        setParameter (f.processor, "release", 0.1f);

        playChord (f, eightNotes, 127);
        f.render ((int) rate);

        for (int note : eightNotes)
            f.noteOff (note);

        // The release (0.1 s), the lines (18 ms) and the blocker (about 0.4 s).
        const auto out = f.render ((int) rate);
        for (const auto& channel : out.audio)
        {
            EXPECT_NE (channel[(size_t) (0.05 * rate)], 0.0f);
            EXPECT_TRUE (exactSilence (Samples (channel).from ((int) (0.7 * rate))));
        }

        EXPECT_EQ (f.processor.meterLevels[1].load(), 0.0f);
    }
}
