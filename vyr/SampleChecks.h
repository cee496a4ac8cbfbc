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

// True when some sample is exactly zero (either sign). Also written without
// an early exit, to vectorise: the answer is usually no.
inline bool containsZero (const float* samples, int numSamples) noexcept
{
    std::uint32_t zeros = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        zeros |= (bits & 0x7fffffffu) == 0 ? 1u : 0u;
    }

    return zeros != 0;
}

// True when no sample is a NaN or an infinity, i.e. none has all its
// exponent bits set. Also written without an early exit, to vectorise.
inline bool isFinite (const float* samples, int numSamples) noexcept
{
    constexpr std::uint32_t exponentBits = 0x7f800000u;
    std::uint32_t nonFinite = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        nonFinite |= (bits & exponentBits) == exponentBits ? 1u : 0u;
    }

    return nonFinite == 0;
}
} // namespace vyr
