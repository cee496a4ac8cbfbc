#include "HostedPlugin.h"

#include "support/BlockFixture.h"
#include "support/BufferMatch.h"
#include "support/PluginTables.h"
#include "support/Spectrum.h"

#include <cmath>

using namespace vyr::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Renders through the hosted plug-in with a mono or stereo output: a
// note-on at the start, a note-off after `holdSeconds`, then `tailSeconds`
// more. Returns channel 0.
std::vector<float> renderNote (juce::AudioPluginInstance& plugin, int channels, int velocity, double holdSeconds,
                               double tailSeconds)
{
    BlockFixture f (plugin, sampleRate, blockSize, channels);
    f.noteOn (69, velocity);
    f.noteOff (69, f.samplesIn (holdSeconds));
    return f.render (f.samplesIn (holdSeconds + tailSeconds)).audio[0];
}

void expectFundamentalAt440 (const std::vector<float>& x)
{
    // Four seconds from after the attack: 0.25 Hz resolution separates the
    // note from its 441.76 Hz detuned twin.
    const size_t start = 24000, n = 4 * 48000;
    const double fundamental = hannAmplitudeAt (x.data() + start, n, 440.0, sampleRate);

    EXPECT_GT (fundamental, 0.01);
    for (double other : { 220.0, 330.0, 430.0, 436.0, 447.0, 450.0 })
        EXPECT_GT (fundamental, 10.0 * hannAmplitudeAt (x.data() + start, n, other, sampleRate)) << other << " Hz";

    // The octave layer is there too.
    EXPECT_GT (hannAmplitudeAt (x.data() + start, n, 880.0, sampleRate),
               10.0 * hannAmplitudeAt (x.data() + start, n, 870.0, sampleRate));
}
} // namespace

// Stereo, and mono as a host may ask for it: the note sounds at its pitch
// and, once released, ends in exact silence.
TEST (HostAudio, NoteSixtyNineSoundsAt440HzAndEndsInExactSilence)
{
    for (const int channels : { 2, 1 })
    {
        SCOPED_TRACE (juce::String (channels) + " channel(s)");
        auto plugin = loadBuiltPlugin (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);

        // The ensemble's sweep bends the pitch by several hertz either way; at
        // its slowest and shallowest the note's own spectrum shows through.
        hostedParameter (*plugin, parameterIndex ("ensemble")).setValueNotifyingHost (0.0f);
        hostedParameter (*plugin, parameterIndex ("rate")).setValueNotifyingHost (0.0f); // 0.1 Hz

        // Held 4.5 s, then the default 0.6 s release, the ensemble's drain
        // and the DC blocker's decay (about 0.4 s).
        const auto out = renderNote (*plugin, channels, 127, 4.5, 1.5);
        expectFundamentalAt440 (out);
        EXPECT_GT (rms (out, (size_t) (4.0 * sampleRate), 24000), 0.01);

        const int silentFrom = (int) ((4.5 + 0.6 + 0.55) * sampleRate);
        ASSERT_LT ((size_t) silentFrom, out.size());
        EXPECT_TRUE (exactSilence (Samples (out).from (silentFrom)));
    }
}

TEST (HostAudio, FullVelocityIsLouderThanHalf)
{
    auto plugin = loadBuiltPlugin (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);

    const auto loud = renderNote (*plugin, 2, 127, 1.0, 0.0);
    const auto soft = renderNote (*plugin, 2, 64, 1.0, 0.0);

    // Velocity gain 1.0 against 0.65; the drive squeezes the ratio a little.
    const double ratio = rms (loud, 24000, 24000) / rms (soft, 24000, 24000);
    EXPECT_GT (ratio, 1.3);
    EXPECT_LT (ratio, 1.7);
}
