#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vyr/DelayTaps.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "vyr/DelayTaps-inl.h"
#include "vyr/DelayTaps.h"

HWY_BEFORE_NAMESPACE();
namespace vyr::HWY_NAMESPACE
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

    // The write index after sample i went in, counted on without wrapping
    // (the run is shorter than the line, so it stays below 2n) and wrapped
    // for each read.
    auto unwrapped = hn::Iota (di, firstWrite + from + 1);
    const auto step = hn::Set (di, width);

    for (int i = from; i + width <= to; i += width)
    {
        const auto write = hn::IfThenElse (hn::Lt (unwrapped, lineLength), unwrapped, hn::Sub (unwrapped, lineLength));
        hn::StoreU (ReadTaps (df, line, n, write, hn::LoadU (df, delays + i)), df, taps + i);
        unwrapped = hn::Add (unwrapped, step);
    }
}
} // namespace

void ReadBehind (const float* line, int n, int firstWrite, const float* delays, float* taps, int numSamples)
{
    const hn::ScalableTag<float> df;
    const auto width = static_cast<int> (hn::Lanes (df));
    const int whole = numSamples / width * width;

    readRun (df, line, n, firstWrite, delays, taps, 0, whole);
    readRun (hn::CappedTag<float, 1>(), line, n, firstWrite, delays, taps, whole, numSamples);
}
} // namespace vyr::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vyr
{
HWY_EXPORT (ReadBehind);

void CallReadBehind (const float* line, int n, int firstWrite, const float* delays, float* taps,
                     int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (ReadBehind) (line, n, firstWrite, delays, taps, numSamples);
}
} // namespace vyr
#endif
