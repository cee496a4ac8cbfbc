#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace vyr::test
{
// The amplitude of the component at `hz` in `n` samples from `x`, through a
// Hann window: a sine of amplitude A there reads about A (the factor 4 makes
// up for the window's mean of 1/2 and the half of the energy at -hz). The
// window's side lobes fall fast, so a component a few bins away barely shows.
template <typename Sample> double hannAmplitudeAt (const Sample* x, std::size_t n, double hz, double sampleRate)
{
    double re = 0.0, im = 0.0;

    for (std::size_t i = 0; i < n; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) n);
        const double phase = 2.0 * M_PI * hz * (double) i / sampleRate;
        re += (double) x[i] * window * std::cos (phase);
        im -= (double) x[i] * window * std::sin (phase);
    }

    return 4.0 * std::sqrt (re * re + im * im) / (double) n;
}

// The same over a whole signal.
template <typename Sample> double hannAmplitudeAt (const std::vector<Sample>& x, double hz, double sampleRate)
{
    return hannAmplitudeAt (x.data(), x.size(), hz, sampleRate);
}
} // namespace vyr::test
