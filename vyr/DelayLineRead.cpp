#include "DelayLineRead.h"
#include "DelayLineReadAvx2.h"

#include "CpuFeatures.h"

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

// Chosen once, when the plug-in is loaded, never on the audio thread.
const bool useAvx2 = cpu::hasAvx2();
} // namespace

void readBehind (const float* line, int n, int firstWrite, const float* delays, float* taps, int numSamples) noexcept
{
    const int done = useAvx2 ? avx2::readBehind (line, n, firstWrite, delays, taps, numSamples) : 0;
    readBehindScalar (line, n, firstWrite, delays, taps, done, numSamples);
}
} // namespace vyr::delayline
