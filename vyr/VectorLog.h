// Natural logarithm of a vector of doubles, written once with the compiler's
// generic vector types and compiled into each instruction set's translation
// unit. Everything here has internal linkage, so a copy compiled for AVX2
// can never be chosen by the linker for a caller on an older processor.
//
// The method is the classic one of the freely distributable maths libraries:
// split x into 2^k * m with m in [sqrt(1/2), sqrt(2)), then
// ln m = 2 atanh(s) with s = (m - 1) / (m + 1), the odd series in s
// evaluated as a minimax polynomial. The error stays below one unit in the
// last place; a general-purpose vector log spends much of its time on
// ranges and special values the drive never produces.
//
// Valid for positive, finite, normal x. Callers hand anything else to a
// scalar fallback.

#pragma once

#include <cstdint>

namespace vyr::vecmath::detail
{
template <typename Doubles, typename Bits> static inline Doubles logPositive (Doubles x) noexcept
{
    constexpr double ln2Hi = 6.93147180369123816490e-01;
    constexpr double ln2Lo = 1.90821492927058770002e-10;
    constexpr double lg1 = 6.666666666666735130e-01, lg2 = 3.999999999940941908e-01, lg3 = 2.857142874366239149e-01,
                     lg4 = 2.222219843214978396e-01, lg5 = 1.818357216161805012e-01, lg6 = 1.531383769920937332e-01,
                     lg7 = 1.479819860511658591e-01;

    constexpr std::int64_t mantissaMask = 0x000fffffffffffffLL;
    constexpr std::int64_t exponentOfOne = 0x3ff0000000000000LL;
    constexpr std::int64_t twoTo52 = 0x4330000000000000LL;

    Bits bits;
    __builtin_memcpy (&bits, &x, sizeof (x));

    // Biased exponent and the mantissa scaled into [1, 2).
    const Bits biasedExponent = bits >> 52;
    const Bits mantissaBits = (bits & mantissaMask) | exponentOfOne;
    Doubles m;
    __builtin_memcpy (&m, &mantissaBits, sizeof (m));

    // Above sqrt(2) the mantissa is halved and the exponent raised, so that
    // m - 1 stays small on both sides of one.
    const Bits aboveRootTwo = m > 1.4142135623730951;
    m = aboveRootTwo ? m * 0.5 : m;

    // The exponent as a double without a 64-bit conversion instruction: its
    // bits dropped into the mantissa of 2^52 give 2^52 + e exactly.
    // (A true comparison is all ones, -1: subtracting it adds one.)
    const Bits exponentInMantissa = (biasedExponent - aboveRootTwo) | twoTo52;
    Doubles k;
    __builtin_memcpy (&k, &exponentInMantissa, sizeof (k));
    k = k - (4503599627370496.0 + 1023.0);

    const Doubles f = m - 1.0;
    const Doubles s = f / (f + 2.0);
    const Doubles z = s * s;
    const Doubles w = z * z;
    const Doubles t1 = w * (lg2 + w * (lg4 + w * lg6));
    const Doubles t2 = z * (lg1 + w * (lg3 + w * (lg5 + w * lg7)));
    const Doubles r = t2 + t1;
    const Doubles halfSquare = 0.5 * f * f;

    return k * ln2Hi - ((halfSquare - (s * (halfSquare + r) + k * ln2Lo)) - f);
}
} // namespace vyr::vecmath::detail
