#include "SvfLowpass.h"

#include "SvfLowpass-inl.h"

#include <cmath>

namespace vyr::syn
{
float SvfLowpass::processSample (float x) noexcept
{
    namespace hn = hwy::HWY_NAMESPACE;
    namespace units = vyr::syn::HWY_NAMESPACE;
    const hn::CappedTag<float, 1> one;

    const units::SvfCoefficients<hn::Vec<decltype (one)>> coefficients { hn::Set (one, a1), hn::Set (one, a2),
                                                                         hn::Set (one, a3) };
    units::SvfState<hn::Vec<decltype (one)>> state { hn::Set (one, ic1eq), hn::Set (one, ic2eq) };
    const float lp = hn::GetLane (units::SvfLowpassStep (one, hn::Set (one, x), coefficients, state));
    ic1eq = hn::GetLane (state.ic1);
    ic2eq = hn::GetLane (state.ic2);
    return lp;
}

void SvfLowpass::reset() noexcept
{
    ic1eq = 0.0f;
    ic2eq = 0.0f;
}

void SvfLowpass::setCutoff (float hz) noexcept
{
    // The prewarped gain is computed in double: near Nyquist tan() is steep
    // and float arguments would shift the cutoff audibly.
    const auto g = static_cast<float> (std::tan (static_cast<double> (hz) * 3.141592653589793 / sampleRate));
    const float k = 1.7857143f; // 1 / Q with Q = 0.56
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = a1 * g;
    a3 = a2 * g;
}
} // namespace vyr::syn
