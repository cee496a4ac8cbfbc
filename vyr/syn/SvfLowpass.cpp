#include "SvfLowpass.h"

#include <cmath>

namespace vyr::syn
{
void SvfLowpass::reset() noexcept
{
    ic1eq = 0.0f;
    ic2eq = 0.0f;
}

void SvfLowpass::setCutoff (float hz) noexcept
{
    // The prewarped gain is computed in double: near Nyquist tan() is steep
    // and float arguments would shift the cutoff audibly.
    g = static_cast<float> (std::tan (static_cast<double> (hz) * 3.141592653589793 / sampleRate));
    k = 1.7857143f; // 1 / Q with Q = 0.56
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = a1 * g;
    a3 = a2 * g;
}
} // namespace vyr::syn
