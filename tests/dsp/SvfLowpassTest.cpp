#include "vyr/syn/SvfLowpass.h"

#include <gtest/gtest.h>

#include <cmath>

using vyr::syn::SvfLowpass;

namespace
{
double sineGain (double cutoff, double frequency, double sampleRate)
{
    SvfLowpass filter;
    filter.setSampleRate (sampleRate);
    filter.reset();
    filter.setCutoff ((float) cutoff);

    const int settle = (int) sampleRate, measure = (int) sampleRate;
    double peak = 0.0;

    for (int i = 0; i < settle + measure; ++i)
    {
        const auto x = (float) std::sin (2.0 * M_PI * frequency * i / sampleRate);
        const double y = filter.processSample (x);
        if (i >= settle)
            peak = std::max (peak, std::abs (y));
    }

    return peak;
}
} // namespace

TEST (SvfLowpass, CoefficientsFromCutoff)
{
    SvfLowpass filter;
    filter.setSampleRate (48000.0);
    filter.setCutoff (1000.0f);

    EXPECT_FLOAT_EQ (filter.getG(), (float) std::tan (1000.0 * M_PI / 48000.0));
    EXPECT_FLOAT_EQ (filter.getK(), 1.0f / 0.56f);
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
        EXPECT_NEAR (sineGain (1000.0, c.frequency, 48000.0), c.gain, c.tolerance);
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
