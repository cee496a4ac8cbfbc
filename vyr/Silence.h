#pragma once

#include <cstdint>
#include <cstring>

namespace vyr
{
// True when every sample is zero (either sign). Written without an early exit
// so that the compiler can check many samples per instruction: on silence,
// the common case where this is asked, every sample has to be looked at.
inline bool isSilent (const float* samples, int numSamples) noexcept
{
    std::uint32_t anyBits = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        anyBits |= bits & 0x7fffffffu;
    }

    return anyBits == 0;
}
} // namespace vyr
