#pragma once

namespace vyr
{
// Removes the offset the drive's biased curve leaves on the output: a
// second-order high-pass at 10 Hz made of two identical first-order sections,
// each y[n] = (x[n] - x[n-1]) + R * y[n-1], in double precision. One instance
// per channel.
//
// A decaying recursion never reaches zero by itself, so once its input has
// been exactly zero for two samples and both sections have decayed below
// 2^-30, it is put to rest at exactly zero: the output returns to digital
// silence about 0.4 s after its input fell silent, whatever the block size.
class DcBlocker
{
public:
    static constexpr double cornerHz = 10.0;

    // Sets R for the sample rate and clears the state.
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Filters the samples in place.
    void process (float* samples, int numSamples) noexcept;

    // Two channels in one pass, each through its own blocker: the two
    // recursions step side by side in one vector, so the pair costs little
    // more than one.
    static void processPair (DcBlocker& left, DcBlocker& right, float* leftSamples, float* rightSamples,
                             int numSamples) noexcept;

    // At rest every state is zero, so silence in gives silence out.
    bool isAtRest() const noexcept;

    double getPoleRadius() const noexcept { return r; }
    static double poleRadiusFor (double sampleRate) noexcept;

private:
    // Runs `numChannels` blockers (one, or two side by side) over their
    // channels.
    static void processChannels (DcBlocker* const* blockers, float* const* channels, int numChannels,
                                 int numSamples) noexcept;

    double r = poleRadiusFor (44100.0);
    double lastInput = 0.0;       // x[n-1] of the first section
    double lastFirstOutput = 0.0; // y[n-1] of the first, x[n-1] of the second
    double lastOutput = 0.0;      // y[n-1] of the second
};
} // namespace vyr
