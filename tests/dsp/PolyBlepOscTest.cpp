#include "vyr/syn/PolyBlepOsc.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vyr::syn::PolyBlepOsc;

namespace
{
// An oscillator with an increment of exactly 0.01 per sample.
PolyBlepOsc oscillatorAt (PolyBlepOsc::Shape shape, double phase, float pulseWidth = 0.5f)
{
    PolyBlepOsc osc;
    osc.setSampleRate (100.0);
    osc.setShape (shape);
    osc.setPulseWidth (pulseWidth);
    osc.setFrequency (1.0);
    osc.resetPhase (phase);
    return osc;
}
} // namespace

TEST (PolyBlepOsc, ShapeValuesAtKnownPhases)
{
    struct Case
    {
        const char* what;
        PolyBlepOsc::Shape shape;
        float pulseWidth;
        double phase;
        float expected;
    };

    const Case cases[] = {
        { "saw at the jump's midpoint", PolyBlepOsc::saw, 0.5f, 0.0, 0.0f },
        { "saw just after the jump", PolyBlepOsc::saw, 0.5f, 0.005, -0.74f },
        { "saw just before the jump", PolyBlepOsc::saw, 0.5f, 0.995, 0.74f },
        { "saw mid-cycle", PolyBlepOsc::saw, 0.5f, 0.5, 0.0f },
        { "saw at exactly one increment (strict)", PolyBlepOsc::saw, 0.5f, 0.01, -0.98f },
        { "square high", PolyBlepOsc::pulse, 0.5f, 0.25, 1.0f },
        { "square rising edge", PolyBlepOsc::pulse, 0.5f, 0.0, 0.0f },
        { "square falling edge", PolyBlepOsc::pulse, 0.5f, 0.5, 0.0f },
        { "narrow pulse high, DC removed", PolyBlepOsc::pulse, 0.25f, 0.1, 1.5f },
        { "narrow pulse low, DC removed", PolyBlepOsc::pulse, 0.25f, 0.5, -0.5f },
        { "triangle start", PolyBlepOsc::triangle, 0.5f, 0.0, -1.0f },
        { "triangle quarter", PolyBlepOsc::triangle, 0.5f, 0.25, 0.0f },
        { "triangle peak", PolyBlepOsc::triangle, 0.5f, 0.5, 1.0f },
        { "sine quarter", PolyBlepOsc::sine, 0.5f, 0.25, 1.0f },
        { "unknown shape plays the sine", static_cast<PolyBlepOsc::Shape> (7), 0.5f, 0.75, -1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto osc = oscillatorAt (c.shape, c.phase, c.pulseWidth);
        EXPECT_NEAR (osc.next(), c.expected, 1.0e-6f);
    }
}

TEST (PolyBlepOsc, PhaseAdvancesAndStaysWithinOneCycle)
{
    auto osc = oscillatorAt (PolyBlepOsc::saw, 0.995);
    osc.next();
    EXPECT_NEAR (osc.getPhase(), 0.005, 1.0e-12);

    // A note above the sample rate (possible at low host rates) advances
    // more than a cycle per sample; the phase still wraps into [0, 1), so
    // the wave stays bounded instead of ramping away.
    PolyBlepOsc fast;
    fast.setSampleRate (1.0);
    fast.setFrequency (2.5);
    fast.resetPhase (0.2);

    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_LE (std::abs (fast.next()), 3.0f);
        ASSERT_GE (fast.getPhase(), 0.0);
        ASSERT_LT (fast.getPhase(), 1.0);
    }

    fast.resetPhase (0.2);
    fast.next();
    EXPECT_NEAR (fast.getPhase(), 0.7, 1.0e-12);
}

TEST (PolyBlepOsc, ZeroIncrementHoldsTheNaiveSaw)
{
    PolyBlepOsc osc;
    osc.setFrequency (0.0);
    osc.resetPhase (0.3);

    for (int i = 0; i < 100; ++i)
        ASSERT_FLOAT_EQ (osc.next(), -0.4f);

    EXPECT_DOUBLE_EQ (osc.getPhase(), 0.3);
}

TEST (PolyBlepOsc, SawFoldsBackFarLessThanANaiveSaw)
{
    // C8 at 48 kHz: the 12th harmonic (50232 Hz) folds back to 2232 Hz, an
    // inharmonic tone well below the fundamental. Measure it in both saws.
    const double sampleRate = 48000.0, frequency = 4186.0, alias = 2232.0;
    const int n = 48000;

    PolyBlepOsc osc;
    osc.setSampleRate (sampleRate);
    osc.setFrequency (frequency);

    std::vector<double> blep (n), naive (n);
    double naivePhase = 0.0;

    for (int i = 0; i < n; ++i)
    {
        blep[(size_t) i] = osc.next();
        naive[(size_t) i] = 2.0 * naivePhase - 1.0;
        naivePhase += frequency / sampleRate;
        if (naivePhase >= 1.0)
            naivePhase -= 1.0;
    }

    const auto amplitudeAt = [&] (const std::vector<double>& x, double hz)
    { return vyr::test::hannAmplitudeAt (x.data(), (size_t) n, hz, sampleRate); };

    const double naiveAlias = amplitudeAt (naive, alias);
    const double blepAlias = amplitudeAt (blep, alias);
    EXPECT_GT (naiveAlias, 0.02); // the fault is really there in a naive saw
    EXPECT_LT (blepAlias, 0.25 * naiveAlias);

    // The fundamental itself is untouched by the correction.
    EXPECT_NEAR (amplitudeAt (blep, frequency), amplitudeAt (naive, frequency), 0.05);
}
