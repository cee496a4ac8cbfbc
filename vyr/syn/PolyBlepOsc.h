#pragma once

namespace vyr::syn
{
// Phase-accumulating oscillator with polynomial band-limited step (PolyBLEP)
// correction of its hard edges. All arithmetic is double precision; only the
// returned sample is float.
//
// Call order: setSampleRate and setShape when playback is prepared,
// resetPhase at note start, setFrequency once per rendered block, then next()
// once per sample.
class PolyBlepOsc
{
public:
    // A fixed underlying type, so that any int is a valid Shape (and plays
    // the sine).
    enum Shape : int
    {
        saw = 0,
        pulse = 1,
        triangle = 2,
        sine = 3 // any value above triangle also gives the sine
    };

    void setSampleRate (double hz) noexcept { sampleRate = hz; }
    void setShape (Shape newShape) noexcept { shape = newShape; }
    void setPulseWidth (float width) noexcept { pulseWidth = width; }
    void resetPhase (double startPhase) noexcept { phase = startPhase; }
    void setFrequency (double hz) noexcept { increment = hz / sampleRate; }

    // Returns the sample for the current phase, then advances the phase.
    float next() noexcept;

    double getPhase() const noexcept { return phase; }
    double getIncrement() const noexcept { return increment; }

    // The correction that removes most of a unit step's aliasing: non-zero
    // only within one increment either side of the wrap at t = 0.
    static double blepResidual (double t, double dt) noexcept;

private:
    double sampleRate = 44100.0;
    double phase = 0.0;
    double increment = 0.0;
    float pulseWidth = 0.5f;
    Shape shape = saw;
};
} // namespace vyr::syn
