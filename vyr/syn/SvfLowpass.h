#pragma once

namespace vyr::syn
{
// State-variable filter in the trapezoidal (zero-delay-feedback) form with
// two integrator states, of which only the low-pass output is used. The Q is
// fixed at 0.56, just below the resonant range, so the tone control darkens
// without ever ringing.
class SvfLowpass
{
public:
    void setSampleRate (double hz) noexcept { sampleRate = hz; }
    double getSampleRate() const noexcept { return sampleRate; }

    void reset() noexcept;
    void setCutoff (float hz) noexcept;

    // One step of the filter the voice bank runs, at one lane.
    float processSample (float x) noexcept;

    // Coefficients and integrator states, for stepping many filters together.
    void getCoefficients (float& outA1, float& outA2, float& outA3) const noexcept
    {
        outA1 = a1;
        outA2 = a2;
        outA3 = a3;
    }

    void getState (float& outIc1, float& outIc2) const noexcept
    {
        outIc1 = ic1eq;
        outIc2 = ic2eq;
    }

    void setState (float newIc1, float newIc2) noexcept
    {
        ic1eq = newIc1;
        ic2eq = newIc2;
    }

private:
    double sampleRate = 44100.0;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float ic1eq = 0.0f, ic2eq = 0.0f;
};
} // namespace vyr::syn
