#include "DelayLineRead.h"
#include "DelayLineReadAvx2.h"

#include <algorithm>

namespace vyr::delayline
{
namespace
{
void readBehindScalar (const float* line, int n, int firstWrite, const float* delays, float* taps, int from,
                       int to) noexcept
{
    const float longest = static_cast<float> (n - 2);
    const float length = static_cast<float> (n);

    for (int i = from; i < to; ++i)
    {
        // The write index as it stands after sample i went in.
        int write = firstWrite + i + 1;
        if (write >= n)
            write -= n;

        const float d = std::min (longest, std::max (1.0f, delays[i]));
        float r = static_cast<float> (write) - 1.0f - d;

        while (r < 0.0f)
            r += length;

        // A position a hair below zero wraps to exactly the line length in
        // float; that is the start of the circle, not a slot past its end.
        int i0 = static_cast<int> (r);
        const float f = r - static_cast<float> (i0);

        if (i0 >= n)
            i0 -= n;

        const int i1 = i0 + 1 == n ? 0 : i0 + 1;
        taps[i] = (1.0f - f) * line[i0] + f * line[i1];
    }
}

bool hasAvx2() noexcept
{
#if defined(__x86_64__) || defined(_M_X64)
    static const bool supported = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return supported;
#else
    return false;
#endif
}
} // namespace

void readBehind (const float* line, int n, int firstWrite, const float* delays, float* taps, int numSamples) noexcept
{
    const int done = hasAvx2() ? avx2::readBehind (line, n, firstWrite, delays, taps, numSamples) : 0;
    readBehindScalar (line, n, firstWrite, delays, taps, done, numSamples);
}
} // namespace vyr::delayline
