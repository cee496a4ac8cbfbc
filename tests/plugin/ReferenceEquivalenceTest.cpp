#include "plugin/StringVoice.h"
#include "support/ProcessorSupport.h"
#include "support/ReferenceRun.h"
#include "support/VectorTargets.h"

using vyr::test::ReferenceRun;
using vyr::test::setParameter;

namespace
{
struct Config
{
    double sampleRate;
    int channels;
    std::vector<int> blockSizes;
};

const char* const parameterIds[] = { "octave", "ensemble", "rate", "tone", "attack", "release", "drive", "volume" };

// Every parameter anywhere in its range, as automation would send it.
void sweepParameters (StringProcessor& p, juce::Random& random)
{
    for (auto* id : parameterIds)
    {
        auto* parameter = p.apvts.getParameter (id);
        if (random.nextFloat() < 0.3f)
            parameter->setValueNotifyingHost (random.nextFloat());
    }
}

const Config configs[] = {
    { 48000.0, 2, { 512 } },           { 44100.0, 2, { 1, 7, 64, 480, 2048, 0, 333 } },
    { 96000.0, 2, { 256, 1024, 13 } }, { 22050.0, 1, { 64, 100, 5 } },
    { 48000.0, 1, { 512, 128 } },
};

// Long, varied renders through the shipped audio path and through the plain
// reference model: notes overlapping and stolen (fast runs of events a few
// samples apart steal voices whose notes are still fading), all-notes-off,
// events anywhere in a block, all parameters moving, quiet stretches in
// between. Every sample must agree
// to within 1e-6 and every exact zero must stay exactly zero.
void expectRendersMatchTheReferenceModel (const Config& config)
{
    SCOPED_TRACE (juce::String (config.sampleRate) + " Hz, " + juce::String (config.channels) + " channel(s)");
    ReferenceRun run (config.sampleRate, config.channels);
    auto& f = run.fixture;
    juce::Random random (42);

    float worst = 0.0f;
    long zerosChecked = 0, mismatchedZeros = 0, blocksWithAFade = 0;
    const int totalSamples = (int) (6.0 * config.sampleRate);
    int rendered = 0, block = 0;
    std::vector<int> held;

    while (rendered < totalSamples)
    {
        const int n = config.blockSizes[(size_t) block++ % config.blockSizes.size()];
        const bool quietStretch = (rendered / (int) config.sampleRate) % 3 == 2;

        if (random.nextFloat() < 0.2f)
            sweepParameters (f.processor, random);

        // Keep the releases short enough for the quiet stretches to end in silence.
        if (quietStretch)
            setParameter (f.processor, "release", 0.01f + 0.2f * random.nextFloat());

        if (n > 0 && ! quietStretch)
        {
            for (int e = random.nextInt (4); --e >= 0;)
            {
                const int position = random.nextInt (n);
                if (! held.empty() && random.nextBool())
                {
                    const auto index = (size_t) random.nextInt ((int) held.size());
                    f.noteOff (held[index], position);
                    held.erase (held.begin() + (long) index);
                }
                else
                {
                    const int note = 24 + random.nextInt (90);
                    f.noteOn (note, 1 + random.nextInt (127), position);
                    held.push_back (note);
                }
            }

            // A fast run: notes a few samples apart, more than the voices,
            // so notes are stolen (and stolen again while they fade).
            if (random.nextFloat() < 0.15f)
            {
                for (int e = 3 + random.nextInt (10), position = random.nextInt (n); --e >= 0 && position < n;
                     position += 1 + random.nextInt (31))
                {
                    const int note = 24 + random.nextInt (90);
                    f.noteOn (note, 1 + random.nextInt (127), position);
                    held.push_back (note);
                }
            }

            if (random.nextFloat() < 0.03f)
            {
                f.send (juce::MidiMessage::allNotesOff (1), random.nextInt (n));
                held.clear();
            }
        }
        else if (n > 0 && ! held.empty())
        {
            for (int note : held)
                f.noteOff (note);
            held.clear();
        }

        worst = std::max (worst, run.renderBlock (n));

        for (int v = 0; v < f.processor.synth.getNumVoices(); ++v)
            blocksWithAFade += f.voice (v).isFading() ? 1 : 0;

        for (int ch = 0; ch < config.channels; ++ch)
        {
            for (int i = 0; i < n; ++i)
            {
                const bool referenceZero = run.expected.getSample (ch, i) == 0.0f;
                const bool shippedZero = f.hostBuffer().getSample (ch, i) == 0.0f;
                zerosChecked += referenceZero ? 1 : 0;
                mismatchedZeros += referenceZero != shippedZero ? 1 : 0;
            }
        }

        rendered += std::max (n, 1);
    }

    EXPECT_LT (worst, 1.0e-6f);
    EXPECT_EQ (mismatchedZeros, 0);
    EXPECT_GT (zerosChecked, (long) config.sampleRate / 2); // the quiet stretches really were silent
    EXPECT_GT (blocksWithAFade, 10);                        // and notes really were cut
}
} // namespace

TEST (ReferenceEquivalence, LongVariedRendersMatchTheReferenceModel)
{
    for (const auto& config : configs)
        expectRendersMatchTheReferenceModel (config);
}

// The whole chain on every instruction set the build compiled, the one-lane
// scalar fallback included, not only on the one this processor would pick.
TEST (ReferenceEquivalence, EveryVectorTargetMatchesTheReferenceModel)
{
    const auto ran = vyr::test::forEachVectorTarget (
        [] (auto&&)
        {
            for (const auto& config : configs)
                expectRendersMatchTheReferenceModel (config);
        });

    EXPECT_FALSE (ran.empty());
}
