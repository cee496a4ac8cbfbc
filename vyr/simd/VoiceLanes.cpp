// The voice bank: every sounding voice stepped side by side, through the
// same oscillator and filter definitions a single voice runs at one lane.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vyr/simd/VoiceLanes.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "vyr/simd/VoiceLanes.h"
#include "vyr/simd/VoiceUnits-inl.h"

HWY_BEFORE_NAMESPACE();
namespace vyr::simd::HWY_NAMESPACE
{
namespace
{
// Groups of lanes as wide as one vector of doubles; the filters run on the
// same lanes in floats.
template <size_t Groups, bool WholeCycles>
void renderGroups (VoiceLanes& lanes, float* left, float* right, int numSamples)
{
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype (dd)> df;
    using VD = hn::Vec<decltype (dd)>;
    using VF = hn::Vec<decltype (df)>;
    constexpr size_t width = hn::MaxLanes (dd);

    VD t[3][Groups], dt[3][Groups];
    SvfCoefficients<VF> coefficients[Groups];
    SvfState<VF> state[Groups];
    VF velocityGain[Groups];

    for (size_t g = 0; g < Groups; ++g)
    {
        for (int o = 0; o < 3; ++o)
        {
            t[o][g] = hn::LoadU (dd, lanes.phase[o] + g * width);
            dt[o][g] = hn::LoadU (dd, lanes.increment[o] + g * width);
        }

        coefficients[g] = { hn::LoadU (df, lanes.a1 + g * width), hn::LoadU (df, lanes.a2 + g * width),
                            hn::LoadU (df, lanes.a3 + g * width) };
        state[g] = { hn::LoadU (df, lanes.ic1 + g * width), hn::LoadU (df, lanes.ic2 + g * width) };
        velocityGain[g] = hn::LoadU (df, lanes.velocityGain + g * width);
    }

    const int count = lanes.count;
    const bool allAtFullLevel = lanes.lanesAtFullLevel == count;
    const float octaveLevel = lanes.octaveLevel;
    const VF outputScale = hn::Set (df, 0.6f);

    // Padding lanes keep an envelope of zero.
    alignas (64) float envelope[VoiceLanes::maxLanes] {};

    // Sources and filters in one pass: each filter step waits for the last
    // one, and the processor fills that wait with the oscillators of the
    // samples ahead, whose phase chains are short.
    for (int i = 0; i < numSamples; ++i)
    {
        if (! allAtFullLevel)
            for (int lane = 0; lane < count; ++lane)
                envelope[lane] = lanes.envelope[lane][i];

        for (size_t g = 0; g < Groups; ++g)
        {
            VF saw[3];
            for (int o = 0; o < 3; ++o)
                saw[o] = hn::DemoteTo (df, PolyBlepSaw<WholeCycles> (dd, t[o][g], dt[o][g]));

            VF out = SvfLowpassStep (df, MixSaws (df, saw[0], saw[1], saw[2], octaveLevel), coefficients[g], state[g]);

            // Held at full level the envelope is exactly 1: leaving out the
            // multiply changes nothing.
            if (! allAtFullLevel)
                out = hn::Mul (out, hn::LoadU (df, envelope + g * width));

            hn::StoreU (hn::Mul (hn::Mul (out, velocityGain[g]), outputScale), df, lanes.laneOutput[i] + g * width);
        }
    }

    // Voice by voice, as the voices would add themselves one after another;
    // a second pass, so the sums do not hold up the filters.
    for (int i = 0; i < numSamples; ++i)
    {
        const float* out = lanes.laneOutput[i];
        const float before = left[i];
        float sum = before;

        for (int lane = 0; lane < count; ++lane)
            sum += out[lane];

        left[i] = sum;

        if (right != nullptr)
        {
            // Usually both channels held the same before: then they do after.
            if (right[i] == before)
            {
                right[i] = sum;
                continue;
            }

            float sumRight = right[i];
            for (int lane = 0; lane < count; ++lane)
                sumRight += out[lane];
            right[i] = sumRight;
        }
    }

    for (size_t g = 0; g < Groups; ++g)
    {
        for (int o = 0; o < 3; ++o)
            hn::StoreU (t[o][g], dd, lanes.phase[o] + g * width);

        hn::StoreU (state[g].ic1, df, lanes.ic1 + g * width);
        hn::StoreU (state[g].ic2, df, lanes.ic2 + g * width);
    }
}

template <size_t Groups> void renderGroups (VoiceLanes& lanes, float* left, float* right, int numSamples)
{
    bool wholeCycles = false;

    for (int o = 0; o < 3; ++o)
        for (int lane = 0; lane < lanes.count; ++lane)
            wholeCycles = wholeCycles || lanes.increment[o][lane] >= 1.0;

    if (wholeCycles)
        renderGroups<Groups, true> (lanes, left, right, numSamples);
    else
        renderGroups<Groups, false> (lanes, left, right, numSamples);
}
} // namespace

void RenderVoiceLanes (VoiceLanes& lanes, float* left, float* right, int numSamples)
{
    constexpr size_t width = hn::MaxLanes (hn::ScalableTag<double>());
    constexpr size_t allGroups = (VoiceLanes::maxLanes + width - 1) / width;
    const auto groups = (static_cast<size_t> (lanes.count) + width - 1) / width;

    // As few groups as the voices fill: four voices cost half of eight.
    if constexpr (allGroups >= 2)
    {
        if (groups <= 1)
            return renderGroups<1> (lanes, left, right, numSamples);

        if constexpr (allGroups >= 4)
            if (groups <= allGroups / 2)
                return renderGroups<allGroups / 2> (lanes, left, right, numSamples);
    }

    renderGroups<allGroups> (lanes, left, right, numSamples);
}
} // namespace vyr::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vyr::simd
{
HWY_EXPORT (RenderVoiceLanes);

void renderVoiceLanes (VoiceLanes& lanes, float* left, float* right, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (RenderVoiceLanes) (lanes, left, right, numSamples);
}
} // namespace vyr::simd
#endif
