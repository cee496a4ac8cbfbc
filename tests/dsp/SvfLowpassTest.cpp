#include "vyr/syn/SvfLowpass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using vyr::syn::SvfLowpass;

namespace
{
// The filter's response at `frequency`, gain and phase: the ratio of output
// to input at that frequency over a second, once the sine has played for a
// second. Both are read through the same Hann window, so the ratio does not
// depend on where the second starts and ends within a cycle.
std::complex<double> response (double cutoff, double frequency, double sampleRate)
{
    SvfLowpass filter;
    filter.setSampleRate (sampleRate);
    filter.reset();
    filter.setCutoff ((float) cutoff);

    const int settle = (int) sampleRate, measure = (int) sampleRate;
    std::complex<double> in, out;

    for (int i = 0; i < settle + measure; ++i)
    {
        const double phase = 2.0 * M_PI * frequency * i / sampleRate;
        const auto x = (float) std::sin (phase);
        const double y = filter.processSample (x);
        if (i >= settle)
        {
            const double window = 0.5 - 0.5 * std::cos (2.0 * M_PI * (i - settle) / measure);
            const auto probe = std::polar (window, -phase);
            in += (double) x * probe;
            out += y * probe;
        }
    }

    return out / in;
}
} // namespace

// Where Tone puts the cutoff, the filter is there at every rate: a second-
// order low-pass is a quarter cycle behind at its cutoff and passes Q of it,
// and prewarping keeps that true up to the voice's limit of 0.49 x the rate,
// where an unwarped filter would sit far below the setting.
TEST (SvfLowpass, CutoffLandsWhereToneSetsItUpToTheLimitAtEveryRate)
{
    struct Case
    {
        double sampleRate, cutoff;
    };

    const Case cases[] = {
        { 48000.0, 20.0 },     // the voice's floor
        { 44100.0, 500.0 },    // Tone's lowest
        { 48000.0, 6000.0 },   // its default
        { 44100.0, 16000.0 },  // its highest
        { 96000.0, 16000.0 },  // the same at a higher rate
        { 22050.0, 10804.5 },  // 16 kHz limited to 0.49 x 22.05 kHz
        { 192000.0, 94080.0 }, // the limit at a high rate
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.cutoff << " Hz at " << c.sampleRate << " Hz");
        const auto h = response (c.cutoff, c.cutoff, c.sampleRate);
        EXPECT_NEAR (std::abs (h), 0.56, 5.0e-4);
        EXPECT_NEAR (std::arg (h) * 180.0 / M_PI, -90.0, 0.05);
    }
}

// Q = 0.56 is below the resonant range: from the bass to the limit the gain
// only falls, never rising above unity near the cutoff, so turning Tone
// darkens the sound without ever ringing.
TEST (SvfLowpass, GainOnlyFallsWithFrequencyAndNeverExceedsUnity)
{
    for (const double cutoff : { 500.0, 2000.0, 16000.0 })
    {
        SCOPED_TRACE (::testing::Message() << cutoff << " Hz cutoff");
        double previous = 1.0;
        for (double frequency = 20.0; frequency < 0.49 * 44100.0; frequency *= std::pow (2.0, 1.0 / 6.0))
        {
            const double gain = std::abs (response (cutoff, frequency, 44100.0));
            EXPECT_LE (gain, previous + 1.0e-5) << frequency << " Hz";
            previous = gain;
        }
    }
}

TEST (SvfLowpass, UnityAtDcQ056AtCutoffAndRollOffAbove)
{
    struct Case
    {
        double frequency;
        double gain;
        double tolerance;
    };

    // A second-order low-pass with Q = 0.56: unity in the pass band, exactly
    // Q at the cutoff, 12 dB per octave far above it.
    const Case cases[] = {
        { 20.0, 1.0, 0.01 },
        { 1000.0, 0.56, 0.01 },
        { 8000.0, 1.0 / 64.0, 0.004 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frequency);
        EXPECT_NEAR (std::abs (response (1000.0, c.frequency, 48000.0)), c.gain, c.tolerance);
    }
}

TEST (SvfLowpass, ResetClearsTheState)
{
    SvfLowpass filter;
    filter.setSampleRate (48000.0);
    filter.setCutoff (2000.0f);

    for (int i = 0; i < 100; ++i)
        filter.processSample (1.0f);

    filter.reset();
    EXPECT_EQ (filter.processSample (0.0f), 0.0f);
}
