#include "DelayLineRead.h"
#include "DelayLineReadAvx2.h"

namespace vyr::delayline
{
namespace
{
void readBehindScalar (const float* line, int n, int firstWrite, const float* delays, float* taps, int from,
                       int to) noexcept
{
    for (int i = from; i < to; ++i)
    {
        // The write index as it stands after sample i went in.
        int write = firstWrite + i + 1;
        if (write >= n)
            write -= n;

        taps[i] = readTap (line, n, write, delays[i]);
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
