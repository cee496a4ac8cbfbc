#pragma once

#include <array>
#include <cstdint>

namespace vyr
{
// A sine LFO for slow modulation, stepped a run of samples at a time.
//
// Its phase is a double in [0, 1) that moves on by rate / sampleRate every
// step and wraps, with exactly the results the plain loop
//
//     next = phase + increment;  if (next >= 1) next -= 1;  phase = next;
//
// gives, bit for bit, but without making every step wait for the one before.
// Inside one binade (a range [2^k, 2^(k+1)) where all doubles are evenly
// spaced) adding the increment always rounds to adding the same multiple of
// that spacing, so a whole run of steps is phase + j * thatMultiple, computed
// independently for each j. Steps near a binade's end, the wrap, and anything
// unusual are taken one by one as above. Its sines and cosines are computed a
// run at a time with vector instructions.
//
// prepare() starts the phase at 0; setRate() once per block; then run() or
// advance() for each run of samples.
class Lfo
{
public:
    // The longest run that run() takes at once.
    static constexpr int maxRun = 256;

    void prepare (double sampleRate) noexcept;
    // Called every block, so the division waits until the rate moves.
    void setRate (double hz) noexcept
    {
        if (hz != rate)
        {
            rate = hz;
            increment = hz / sampleRate;
        }
    }
    void resetPhase (double newPhase) noexcept { phase = newPhase; }

    double getPhase() const noexcept { return phase; }
    double getIncrement() const noexcept { return increment; }

    // Moves the phase on by numSteps steps; phasesAfter, if not null,
    // receives the phase after each of them.
    void advance (int numSteps, double* phasesAfter = nullptr) noexcept;

    // Moves the phase on by numSteps (at most maxRun) steps and gives the
    // wave along the way: sines[i] and cosines[i] are sin and cos of 2 pi
    // times the phase before step i, and sines[numSteps] and
    // cosines[numSteps] those of the phase after the last step.
    void run (int numSteps, double* sines, double* cosines) noexcept;

private:
    // The per-step change inside the binade of the phase p when it is the
    // same for every step there, or a negative value when it is not (ties,
    // which round differently from step to step, and everything outside the
    // usual ranges); binadeEnd receives where the binade ends.
    double stepWithinBinade (double p, double& binadeEnd) noexcept;

    // The step last worked out: the binade's biased exponent, the increment,
    // the step and the binade's end.
    struct BinadeStep
    {
        std::uint64_t exponent = 0; // no binade
        double increment = 0.0, step = -1.0, end = 0.0;
    };
    BinadeStep lastBinade;

    double sampleRate = 44100.0;
    double rate = 0.0;
    double phase = 0.0;
    double increment = 0.0;

    // Scratch for one run's phases, sized once so running never allocates.
    std::array<double, maxRun + 1> phases {};
};

// sines[i] = sin(2 pi phases[i]) and cosines[i] = cos(2 pi phases[i]) for i
// in [0, n): the LFO's sine pass, to a few units in the last place, with the
// vector instructions chosen when the plug-in loaded. A value is computed
// alike wherever it falls in a block.
void CallSinCosTwoPi (const double* phases, double* sines, double* cosines, int n) noexcept;
} // namespace vyr
