#include "HostDriver.h"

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

// Renders `total` samples through the processor in blocks of `blockSize`,
// with `midi` delivered in the first block, and returns channel 0 (and 1).
std::vector<std::vector<float>> renderProcessor (StringProcessor& processor, juce::MidiBuffer midi, int total,
                                                 int blockSize = 512)
{
    const int channels = processor.getTotalNumOutputChannels();
    std::vector<std::vector<float>> out ((size_t) channels);
    juce::AudioBuffer<float> buffer (channels, blockSize);

    for (int done = 0; done < total; done += blockSize)
    {
        processor.processBlock (buffer, midi);
        midi.clear();
        for (int ch = 0; ch < channels; ++ch)
            out[(size_t) ch].insert (out[(size_t) ch].end(), buffer.getReadPointer (ch),
                                     buffer.getReadPointer (ch) + blockSize);
    }

    return out;
}

juce::MidiBuffer chord (const std::vector<int>& notes, int velocity = 100)
{
    juce::MidiBuffer midi;
    for (int note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0);
    return midi;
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
        StringProcessor with, without;
        juce::AudioBuffer<float> a (2, 2048), b (2, 2048);

        for (auto* p : { &with, &without })
        {
            p->prepareToPlay (rate, 512);
            setParameter (*p, "attack", 0.01f);
            auto held = chord (eightNotes);
            juce::AudioBuffer<float> settle (2, 4800);
            p->synth.renderNextBlock (settle, held, 0, 4800);

            // A slow attack keeps the stealing note itself out of the way.
            setParameter (*p, "attack", 3.0f);
        }

        juce::MidiBuffer ninth, none;
        ninth.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), cutAt);
        a.clear();
        b.clear();
        with.synth.renderNextBlock (a, ninth, 0, 2048);
        without.synth.renderNextBlock (b, none, 0, 2048);

        std::vector<float> diff (2048);
        for (int i = 0; i < 2048; ++i)
            diff[(size_t) i] = a.getSample (0, i) - b.getSample (0, i);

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
    StringProcessor processor;
    processor.prepareToPlay (rate, 512);
    setParameter (processor, "drive", 1.0f);
    setParameter (processor, "volume", 0.0f);

    const int settle = (int) rate, length = (int) (3.0 * rate);
    const auto out = renderProcessor (processor, chord (eightNotes, 127), settle + length);

    for (const auto& channel : out)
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
                auto processor = makeProcessor (channels);
                setParameter (*processor, "drive", drive);
                setParameter (*processor, "volume", volume);
                processor->prepareToPlay (rate, 256);
                const auto out = renderProcessor (*processor, {}, 1024, 256);

                for (const auto& channel : out)
                    for (size_t i = 0; i < channel.size(); ++i)
                        ASSERT_EQ (channel[i], 0.0f) << i;
            }
}

// A host automates Ensemble with one new value per block, from 0 to 1 over
// two seconds and back. The delay must glide, not jump at the block
// boundaries: above 6 kHz a dark pad has as much energy next to the
// boundaries as in the rest of the blocks.
TEST (CleanSound, TurningTheEnsembleKnobDoesNotCrackle)
{
    constexpr int block = 512, near = 4;
    StringProcessor processor;
    processor.prepareToPlay (rate, block);
    processor.setCurrentProgram (1); // Dark Strings
    setParameter (processor, "ensemble", 0.0f);

    juce::AudioBuffer<float> buffer (2, block);
    auto midi = chord (eightNotes);
    std::vector<float> out[2];

    const int settleBlocks = (int) (1.5 * rate) / block, turnBlocks = (int) (2.0 * rate) / block;
    for (int b = 0; b < settleBlocks + 2 * turnBlocks; ++b)
    {
        const int turned = b - settleBlocks + 1;
        if (turned > 0)
            setParameter (processor, "ensemble",
                        (float) (turned <= turnBlocks ? turned : 2 * turnBlocks - turned) / (float) turnBlocks);

        processor.processBlock (buffer, midi);
        midi.clear();
        for (int ch = 0; ch < 2; ++ch)
            out[ch].insert (out[ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + block);
    }

    double atBoundaries = 0.0, elsewhere = 0.0;
    for (auto& channel : out)
    {
        // Eighth-order high-pass at 6 kHz.
        juce::IIRFilter highPass[4];
        for (auto& f : highPass)
        {
            f.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 6000.0));
            f.processSamples (channel.data(), (int) channel.size());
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
        auto processor = makeProcessor (channels);
        processor->prepareToPlay (rate, 512);
        setParameter (*processor, "drive", 1.0f);
        setParameter (*processor, "volume", 6.0f);
        setParameter (*processor, "release", 0.1f);

        renderProcessor (*processor, chord (eightNotes, 127), (int) rate);

        juce::MidiBuffer offs;
        for (int note : eightNotes)
            offs.addEvent (juce::MidiMessage::noteOff (1, note), 0);

        // The release (0.1 s), the lines (18 ms) and the blocker (about 0.4 s).
        const auto out = renderProcessor (*processor, offs, (int) rate);
        const auto silentFrom = (size_t) (0.7 * rate);
        for (const auto& channel : out)
        {
            EXPECT_NE (channel[(size_t) (0.05 * rate)], 0.0f);
            for (size_t i = silentFrom; i < channel.size(); ++i)
                ASSERT_EQ (channel[i], 0.0f) << i;
        }

        EXPECT_EQ (processor->meterLevels[1].load(), 0.0f);
    }
}
