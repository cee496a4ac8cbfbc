#pragma once

#include <cstdint>

// What the instrument renders, as SoundFingerprintTest.cpp hashes it: one
// fingerprint per piece, whatever the vector target and the block size.
namespace vyr::test
{
struct SoundFingerprint
{
    const char* piece;
    std::uint64_t fingerprint;
};

inline constexpr SoundFingerprint soundFingerprints[] = {
    { "demo", 0x9f9bca26146570e9ull },
    { "seed chord-with-steals", 0x106bdd49e82fb666ull },
    { "seed dense-events", 0xb5cd547897d2c6daull },
    { "seed drive-ramp", 0x81c1140eecfe86c8ull },
};
} // namespace vyr::test
