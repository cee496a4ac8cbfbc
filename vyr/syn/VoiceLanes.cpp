// The voice bank: every sounding voice stepped side by side, through the
// same oscillator and filter definitions a single voice runs at one lane.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vyr/syn/VoiceLanes.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "vyr/syn/PolyBlepOsc-inl.h"
#include "vyr/syn/SvfLowpass-inl.h"
#include "vyr/syn/VoiceLanes.h"

#include <type_traits>

HWY_BEFORE_NAMESPACE();
namespace vyr::syn::HWY_NAMESPACE
{
namespace
{
// The voice's source: the pitch and its sharp copy at half level each, and
// the octave layer at 0.4 of its level.
template <class D, class V = hn::Vec<D>> HWY_INLINE V MixSaws (D d, V pitch, V sharp, V octave, float octaveLevel)
{
    const V half = hn::Set (d, 0.5f);
    const V sum = hn::Add (hn::Mul (half, pitch), hn::Mul (half, sharp));
    return hn::Add (sum, hn::Mul (hn::Mul (octave, hn::Set (d, octaveLevel)), hn::Set (d, 0.4f)));
}

// Pairs of double vectors fill one float vector: then the filters step twice
// the lanes per instruction. The one-lane scalar target has no wider float.
#if HWY_TARGET == HWY_SCALAR
template <class DD, size_t Groups> constexpr bool pairsGroups = false;

template <class DF, class VH> VH combineHalves (DF, VH, VH low)
{
    return low;
}
#else
template <class DD, size_t Groups> constexpr bool pairsGroups = Groups % 2 == 0;

template <class DF, class VH> hn::Vec<DF> combineHalves (DF df, VH high, VH low)
{
    return hn::Combine (df, high, low);
}
#endif

template <class DD, size_t Groups>
using FloatTag = std::conditional_t<pairsGroups<DD, Groups>, hn::Twice<hn::Rebind<float, DD>>, hn::Rebind<float, DD>>;

// Voice by voice, as the voices would add themselves one after another; a
// pass of its own after the filters, so the sums do not hold them up.
void addLaneOutputs (const VoiceLanes& lanes, float* left, float* right, int numSamples)
{
    const int count = lanes.count;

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
}

// Groups of lanes as wide as the vectors of doubles DD; the filters run on
// the same lanes in floats, two groups to a vector where they fit.
template <class DD, size_t Groups, bool WholeCycles>
void renderGroups (VoiceLanes& lanes, float* left, float* right, int numSamples)
{
    const DD dd;
    const hn::Rebind<float, DD> dfHalf;
    const FloatTag<DD, Groups> df;
    using VD = hn::Vec<decltype (dd)>;
    using VF = hn::Vec<decltype (df)>;
    constexpr size_t width = hn::MaxLanes (dd);
    constexpr size_t floatWidth = hn::MaxLanes (df);
    constexpr size_t floatGroups = Groups * width / floatWidth;
    static_assert (Groups * width <= VoiceLanes::maxLanes);

    VD t[3][Groups], dt[3][Groups];
    SvfCoefficients<VF> coefficients[floatGroups];
    SvfState<VF> state[floatGroups];
    VF velocityGain[floatGroups];

    for (size_t g = 0; g < Groups; ++g)
    {
        for (int o = 0; o < 3; ++o)
        {
            t[o][g] = hn::LoadU (dd, lanes.phase[o] + g * width);
            dt[o][g] = hn::LoadU (dd, lanes.increment[o] + g * width);
        }
    }

    for (size_t g = 0; g < floatGroups; ++g)
    {
        const size_t first = g * floatWidth;
        coefficients[g] = { hn::LoadU (df, lanes.a1 + first), hn::LoadU (df, lanes.a2 + first),
                            hn::LoadU (df, lanes.a3 + first) };
        state[g] = { hn::LoadU (df, lanes.ic1 + first), hn::LoadU (df, lanes.ic2 + first) };
        velocityGain[g] = hn::LoadU (df, lanes.velocityGain + first);
    }

    const int count = lanes.count;
    const bool allAtFullLevel = lanes.lanesAtFullLevel == count;
    const float octaveLevel = lanes.octaveLevel;
    const VF outputScale = hn::Set (df, 0.6f);

    // Padding lanes keep an envelope of zero.
    alignas (64) float envelope[VoiceLanes::maxLanes] {};

    // One oscillator's next values for the lanes of float group g.
    const auto saws = [&] (int o, size_t g) -> VF
    {
        if constexpr (pairsGroups<DD, Groups>)
        {
            const auto low = hn::DemoteTo (dfHalf, PolyBlepSaw<WholeCycles> (dd, t[o][2 * g], dt[o][2 * g]));
            const auto high = hn::DemoteTo (dfHalf, PolyBlepSaw<WholeCycles> (dd, t[o][2 * g + 1], dt[o][2 * g + 1]));
            return combineHalves (df, high, low);
        }
        else
        {
            return hn::DemoteTo (df, PolyBlepSaw<WholeCycles> (dd, t[o][g], dt[o][g]));
        }
    };

    // Sources and filters in one pass: each filter step waits for the last
    // one, and the processor fills that wait with the oscillators of the
    // samples ahead, whose phase chains are short.
    for (int i = 0; i < numSamples; ++i)
    {
        if (! allAtFullLevel)
            for (int lane = 0; lane < count; ++lane)
                envelope[lane] = lanes.envelope[lane][i];

        for (size_t g = 0; g < floatGroups; ++g)
        {
            const VF pitch = saws (0, g), sharp = saws (1, g), octave = saws (2, g);
            VF out = SvfLowpassStep (df, MixSaws (df, pitch, sharp, octave, octaveLevel), coefficients[g], state[g]);

            // Held at full level the envelope is exactly 1: leaving out the
            // multiply changes nothing.
            if (! allAtFullLevel)
                out = hn::Mul (out, hn::LoadU (df, envelope + g * floatWidth));

            hn::StoreU (hn::Mul (hn::Mul (out, velocityGain[g]), outputScale), df,
                        lanes.laneOutput[i] + g * floatWidth);
        }
    }

    addLaneOutputs (lanes, left, right, numSamples);

    for (size_t g = 0; g < Groups; ++g)
        for (int o = 0; o < 3; ++o)
            hn::StoreU (t[o][g], dd, lanes.phase[o] + g * width);

    for (size_t g = 0; g < floatGroups; ++g)
    {
        hn::StoreU (state[g].ic1, df, lanes.ic1 + g * floatWidth);
        hn::StoreU (state[g].ic2, df, lanes.ic2 + g * floatWidth);
    }
}

// A voice alone: its three oscillators are independent, so they step side
// by side in one vector (lanes 0 to 2; lane 3 is padding that never needs a
// correction) instead of one lane each in turn. Only the filter, whose every
// step waits for the last, runs at one lane. Each value is computed by the
// same operations as in renderGroups, so the samples are the same to the bit.
template <class DD, bool WholeCycles>
void renderSpreadVoice (VoiceLanes& lanes, float* left, float* right, int numSamples)
{
    static_assert (hn::MaxLanes (DD()) == 4);
    const DD dd;
    const hn::Rebind<float, DD> df;
    const hn::CappedTag<float, 1> d1;
    using V1 = hn::Vec<decltype (d1)>;

    alignas (64) double phases[4] = { lanes.phase[0][0], lanes.phase[1][0], lanes.phase[2][0], 0.0 };
    alignas (64)
        const double increments[4] = { lanes.increment[0][0], lanes.increment[1][0], lanes.increment[2][0], 0.0 };
    auto t = hn::Load (dd, phases);
    const auto dt = hn::Load (dd, increments);

    const SvfCoefficients<V1> coefficients { hn::Set (d1, lanes.a1[0]), hn::Set (d1, lanes.a2[0]),
                                             hn::Set (d1, lanes.a3[0]) };
    SvfState<V1> state { hn::Set (d1, lanes.ic1[0]), hn::Set (d1, lanes.ic2[0]) };
    const V1 velocityGain = hn::Set (d1, lanes.velocityGain[0]);
    const V1 outputScale = hn::Set (d1, 0.6f);
    const bool atFullLevel = lanes.lanesAtFullLevel == 1;
    const float* const envelope = lanes.envelope[0];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto saws = hn::DemoteTo (df, PolyBlepSaw<WholeCycles> (dd, t, dt));
        const V1 pitch = hn::Set (d1, hn::ExtractLane (saws, 0));
        const V1 sharp = hn::Set (d1, hn::ExtractLane (saws, 1));
        const V1 octave = hn::Set (d1, hn::ExtractLane (saws, 2));
        V1 out = SvfLowpassStep (d1, MixSaws (d1, pitch, sharp, octave, lanes.octaveLevel), coefficients, state);

        if (! atFullLevel)
            out = hn::Mul (out, hn::Set (d1, envelope[i]));

        lanes.laneOutput[i][0] = hn::GetLane (hn::Mul (hn::Mul (out, velocityGain), outputScale));
    }

    addLaneOutputs (lanes, left, right, numSamples);

    hn::Store (t, dd, phases);
    for (int o = 0; o < 3; ++o)
        lanes.phase[o][0] = phases[o];

    lanes.ic1[0] = hn::GetLane (state.ic1);
    lanes.ic2[0] = hn::GetLane (state.ic2);
}

// Whether some oscillator of the lanes steps a whole cycle or more at once.
bool anyWholeCycles (const VoiceLanes& lanes)
{
    bool wholeCycles = false;

    for (int o = 0; o < 3; ++o)
        for (int lane = 0; lane < lanes.count; ++lane)
            wholeCycles = wholeCycles || lanes.increment[o][lane] >= 1.0;

    return wholeCycles;
}

template <class DD, size_t Groups = 1> void renderGroups (VoiceLanes& lanes, float* left, float* right, int numSamples)
{
    if (anyWholeCycles (lanes))
        renderGroups<DD, Groups, true> (lanes, left, right, numSamples);
    else
        renderGroups<DD, Groups, false> (lanes, left, right, numSamples);
}
} // namespace

void RenderVoiceLanes (VoiceLanes& lanes, float* left, float* right, int numSamples)
{
    using Full = hn::ScalableTag<double>;
    constexpr size_t full = hn::MaxLanes (Full());
    const auto count = static_cast<size_t> (lanes.count);

    // A voice alone spreads its oscillators over a vector where one holds
    // four doubles.
    if constexpr (full >= 4)
    {
        if (count == 1)
        {
            using Four = hn::CappedTag<double, 4>;
            return anyWholeCycles (lanes) ? renderSpreadVoice<Four, true> (lanes, left, right, numSamples)
                                          : renderSpreadVoice<Four, false> (lanes, left, right, numSamples);
        }
    }

    // Vectors no wider than the voices fill: one voice costs a lane, not a
    // whole register of idle ones.
    if (count <= 1)
        return renderGroups<hn::CappedTag<double, 1>> (lanes, left, right, numSamples);

    if constexpr (full >= 2)
        if (count <= 2)
            return renderGroups<hn::CappedTag<double, 2>> (lanes, left, right, numSamples);

    if constexpr (full >= 4)
        if (count <= 4)
            return renderGroups<hn::CappedTag<double, 4>> (lanes, left, right, numSamples);

    if constexpr (full >= 8)
        if (count <= 8)
            return renderGroups<hn::CappedTag<double, 8>> (lanes, left, right, numSamples);

    // More voices than one vector holds: as many whole vectors as they fill.
    constexpr size_t allGroups = (VoiceLanes::maxLanes + full - 1) / full;

    if constexpr (allGroups >= 4)
        if (count <= 2 * full)
            return renderGroups<Full, 2> (lanes, left, right, numSamples);

    if constexpr (allGroups >= 8)
        if (count <= 4 * full)
            return renderGroups<Full, 4> (lanes, left, right, numSamples);

    if constexpr (allGroups > 1)
        renderGroups<Full, allGroups> (lanes, left, right, numSamples);
}
} // namespace vyr::syn::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vyr::syn
{
HWY_EXPORT (RenderVoiceLanes);

void CallRenderVoiceLanes (VoiceLanes& lanes, float* left, float* right, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (RenderVoiceLanes) (lanes, left, right, numSamples);
}
} // namespace vyr::syn
#endif
