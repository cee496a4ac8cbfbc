// Exponential and natural logarithm of vectors of doubles, written once with
// the compiler's generic vector types and compiled into each instruction
// set's translation unit. Everything here has internal linkage, so a copy
// compiled for AVX2 can never be chosen by the linker for a caller on an
// older processor. Both cover only the ranges the drive needs, which is what
// makes them cheaper than a general-purpose vector library.

#pragma once

#include <cstdint>

namespace vyr::vecmath::detail
{
// ln x for positive, finite, normal x; callers hand anything else to a
// scalar fallback. The classic method of the freely distributable maths
// libraries: split x into 2^k * m with m in [sqrt(1/2), sqrt(2)), then
// ln m = 2 atanh(s) with s = (m - 1) / (m + 1), the odd series in s
// evaluated as a minimax polynomial. The error stays below one unit in the
// last place.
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

// e^x for x <= 0, accurate to about a unit in the last place. Arguments below
// -700 are taken as -700 (e^-700 is 1e-304, as good as zero wherever it is
// added to something of ordinary size), so there are no special cases: x is
// split into k ln 2 + r with |r| <= ln 2 / 2, e^r comes from its Taylor series
// (the terms past r^13 / 13! are below a unit in the last place) and 2^k is
// built directly in the exponent bits.
template <typename Doubles, typename Bits> static inline Doubles expNonPositive (Doubles x) noexcept
{
    constexpr double ln2Hi = 6.93147180369123816490e-01;
    constexpr double ln2Lo = 1.90821492927058770002e-10;
    constexpr double inverseLn2 = 1.44269504088896338700e+00;
    constexpr double roundingShift = 0x1.8p52; // adding it rounds to an integer held in the low bits

    x = x < -700.0 ? Doubles {} - 700.0 : x;

    const Doubles shifted = x * inverseLn2 + roundingShift;
    const Doubles k = shifted - roundingShift;
    const Doubles r = (x - k * ln2Hi) - k * ln2Lo;

    Doubles p = Doubles {} + 1.6059043836821613e-10;
    p = p * r + 2.08767569878681e-09;
    p = p * r + 2.505210838544172e-08;
    p = p * r + 2.755731922398589e-07;
    p = p * r + 2.7557319223985893e-06;
    p = p * r + 2.48015873015873e-05;
    p = p * r + 0.0001984126984126984;
    p = p * r + 0.001388888888888889;
    p = p * r + 0.008333333333333333;
    p = p * r + 0.041666666666666664;
    p = p * r + 0.16666666666666666;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;

    // 2^k: k, an integer between -1010 and 0, in the low bits of `shifted`.
    Bits shiftedBits, shiftBits;
    const Doubles shift = Doubles {} + roundingShift;
    __builtin_memcpy (&shiftedBits, &shifted, sizeof (shifted));
    __builtin_memcpy (&shiftBits, &shift, sizeof (shift));
    const Bits scaleBits = (shiftedBits - shiftBits + 1023) << 52;
    Doubles scale;
    __builtin_memcpy (&scale, &scaleBits, sizeof (scale));

    return p * scale;
}
} // namespace vyr::vecmath::detail
