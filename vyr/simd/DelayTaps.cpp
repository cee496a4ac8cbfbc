/*
 * Reads delay-line taps for a run of samples by handing each sample's write index and delay to
 * ReadTaps. Highway compiles ReadBehind once per instruction set and readBehind picks one at run
 * time, while readTap reads a single tap with the statically compiled target.
 */
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vyr/simd/DelayTaps.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "vyr/simd/DelayTaps-inl.h"
#include "vyr/simd/DelayTaps.h"

HWY_BEFORE_NAMESPACE();
namespace vyr::simd::HWY_NAMESPACE
{
namespace
{
template <class DF>
HWY_INLINE void readRun (DF df, const float* line, int n, int firstWrite, const float* delays, float* taps, int from,
                         int to)
{
    const hn::RebindToSigned<DF> di;
    const auto width = static_cast<int> (hn::Lanes (df));
    const auto lineLength = hn::Set (di, n);

    for (int i = from; i + width <= to; i += width)
    {
        // The write index after sample i went in; below 2n, as the run is
        // shorter than the line.
        auto write = hn::Iota (di, firstWrite + i + 1);
        // One subtraction wraps the index: with n = 8, firstWrite = 6 and i = 2 the index is 9,
        // read as 1.
        write = hn::IfThenElse (hn::Lt (write, lineLength), write, hn::Sub (write, lineLength));
        hn::StoreU (ReadTaps (df, line, n, write, hn::LoadU (df, delays + i)), df, taps + i);
    }
}
} // namespace

void ReadBehind (const float* line, int n, int firstWrite, const float* delays, float* taps, int numSamples)
{
    const hn::ScalableTag<float> df;
    const auto width = static_cast<int> (hn::Lanes (df));
    const int whole = numSamples / width * width;

    readRun (df, line, n, firstWrite, delays, taps, 0, whole);
    // The samples past the last whole vector go through readRun one lane at a time: 10 samples at
    // width 4 give 8 vector samples and 2 single ones.
    readRun (hn::CappedTag<float, 1>(), line, n, firstWrite, delays, taps, whole, numSamples);
}
} // namespace vyr::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vyr::simd
{
HWY_EXPORT (ReadBehind);

float readTap (const float* line, int n, int write, float delay) noexcept
{
    namespace hn = hwy::HWY_NAMESPACE;
    const hn::CappedTag<float, 1> df;
    const hn::RebindToSigned<decltype (df)> di;
    // Here write is used as given, without the plus one that readRun adds.
    return hn::GetLane (HWY_NAMESPACE::ReadTaps (df, line, n, hn::Set (di, write), hn::Set (df, delay)));
}

void readBehind (const float* line, int n, int firstWrite, const float* delays, float* taps, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (ReadBehind) (line, n, firstWrite, delays, taps, numSamples);
}
} // namespace vyr::simd
#endif
