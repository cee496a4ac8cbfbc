// The lane kernel, written once with the compiler's generic vector types and
// compiled twice: for the x86-64 baseline and, in a separate translation unit,
// for AVX2. Only vector operations and builtins appear here, so nothing
// compiled for AVX2 can leak into code that runs on older processors.
// Included only by VoiceLanesBaseline.cpp and VoiceLanesAvx2.cpp.

#include "VoiceLanes.h"

namespace VYR_VOICE_LANES_NAMESPACE
{
typedef decltype (sizeof (0)) size;
typedef double double4 __attribute__ ((vector_size (32)));
typedef float float8 __attribute__ ((vector_size (32)));
typedef long long long4 __attribute__ ((vector_size (32)));
typedef float float4 __attribute__ ((vector_size (16)));
typedef int int4 __attribute__ ((vector_size (16)));
typedef double double2 __attribute__ ((vector_size (16)));

// Four lanes (one group of four sawtooths per oscillator) or eight (two).
template <size Groups> struct LaneFloats;

template <typename Vector> static inline Vector loadLanes (const float* p);

template <> struct LaneFloats<1>
{
    typedef float4 Type;
    static Type fromDoubles (const double4* groups) { return __builtin_convertvector(groups[0], float4); }

    // Four samples' rows of lane outputs turned into one vector per lane,
    // holding that lane's four samples.
    static void columns (const float (*rows)[vyr::syn::VoiceLanes::maxLanes], Type* lane)
    {
        const float4 r0 = loadLanes<float4> (rows[0]), r1 = loadLanes<float4> (rows[1]),
                     r2 = loadLanes<float4> (rows[2]), r3 = loadLanes<float4> (rows[3]);
        const float4 t0 = __builtin_shufflevector (r0, r1, 0, 4, 1, 5),
                     t1 = __builtin_shufflevector (r0, r1, 2, 6, 3, 7),
                     t2 = __builtin_shufflevector (r2, r3, 0, 4, 1, 5),
                     t3 = __builtin_shufflevector (r2, r3, 2, 6, 3, 7);
        lane[0] = __builtin_shufflevector (t0, t2, 0, 1, 4, 5);
        lane[1] = __builtin_shufflevector (t0, t2, 2, 3, 6, 7);
        lane[2] = __builtin_shufflevector (t1, t3, 0, 1, 4, 5);
        lane[3] = __builtin_shufflevector (t1, t3, 2, 3, 6, 7);
    }
};

template <> struct LaneFloats<2>
{
    typedef float8 Type;
    static Type fromDoubles (const double4* groups)
    {
        const float4 low = __builtin_convertvector(groups[0], float4);
        const float4 high = __builtin_convertvector(groups[1], float4);
        return __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    }

    // Eight samples' rows of lane outputs turned into one vector per lane,
    // holding that lane's eight samples.
    static void columns (const float (*rows)[vyr::syn::VoiceLanes::maxLanes], Type* lane)
    {
        float8 r[8], t[8], u[8];
        for (size k = 0; k < 8; ++k)
            r[k] = loadLanes<float8> (rows[k]);

        for (size k = 0; k < 8; k += 2)
        {
            t[k] = __builtin_shufflevector (r[k], r[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
            t[k + 1] = __builtin_shufflevector (r[k], r[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
        }

        for (size k = 0; k < 8; k += 4)
        {
            u[k] = __builtin_shufflevector (t[k], t[k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[k + 1] = __builtin_shufflevector (t[k], t[k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
            u[k + 2] = __builtin_shufflevector (t[k + 1], t[k + 3], 0, 1, 8, 9, 4, 5, 12, 13);
            u[k + 3] = __builtin_shufflevector (t[k + 1], t[k + 3], 2, 3, 10, 11, 6, 7, 14, 15);
        }

        for (size k = 0; k < 4; ++k)
        {
            lane[k] = __builtin_shufflevector (u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
            lane[k + 4] = __builtin_shufflevector (u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        }
    }
};

template <typename Vector> static inline Vector loadLanes (const float* p)
{
    Vector v;
    __builtin_memcpy (&v, p, sizeof (v));
    return v;
}

template <typename Vector> static inline void storeLanes (float* p, Vector v)
{
    __builtin_memcpy (p, &v, sizeof (v));
}

static inline double4 load4 (const double* p)
{
    double4 v;
    __builtin_memcpy (&v, p, sizeof (v));
    return v;
}

static inline void store4 (double* p, double4 v)
{
    __builtin_memcpy (p, &v, sizeof (v));
}

static inline double4 select (long4 mask, double4 a, double4 b)
{
    return mask ? a : b;
}

// One step of four sawtooths: the PolyBLEP-corrected value at the current
// phase, then the phase advanced and wrapped. Only within one increment of a
// wrap does the correction differ from zero; most steps of most notes skip
// computing it.
template <bool WholeCycles>
static inline double4 sawStep (double4& t, double4 dt, double4 inverseDt, double4 oneMinusDt)
{
    const double4 one = { 1.0, 1.0, 1.0, 1.0 };
    const double4 zero = { 0.0, 0.0, 0.0, 0.0 };

    double4 value = (t + t) - one;
    const long4 nearStart = t < dt;
    const long4 nearEnd = t > oneMinusDt;

    if (VYR_VOICE_LANES_ANY (nearStart | nearEnd))
    {
        const double4 x1 = t * inverseDt;
        const double4 r1 = x1 + x1 - x1 * x1 - one;
        const double4 x2 = (t - one) * inverseDt;
        const double4 r2 = x2 * x2 + x2 + x2 + one;
        value -= select (nearStart, r1, select (nearEnd, r2, zero));
    }

    // Taking off one where the phase passed it and zero elsewhere: the same
    // results as choosing between advanced - 1 and advanced, in fewer steps.
    const double4 advanced = t + dt;
    const long4 wrapped = advanced >= one;
    t = advanced - (double4) (wrapped & (long4) one);

    // Increments of a whole cycle or more (notes above the sample rate) need
    // the rest of the wrap: take off the whole cycles left. Anywhere else
    // there are none, and taking off zero would change nothing but would
    // lengthen the phase's step-to-step dependency chain about threefold.
    if constexpr (WholeCycles)
        t -= __builtin_convertvector(__builtin_convertvector(t, int4), double4);

    return value;
}

template <size Groups, bool WholeCycles>
static void renderLanes (vyr::syn::VoiceLanes& lanes, float* left, float* right, int numSamples) noexcept
{
    typedef typename LaneFloats<Groups>::Type floats;

    double4 t[3][Groups], dt[3][Groups], inverseDt[3][Groups], oneMinusDt[3][Groups];

    for (int o = 0; o < 3; ++o)
    {
        for (size h = 0; h < Groups; ++h)
        {
            t[o][h] = load4 (lanes.phase[o] + 4 * h);
            dt[o][h] = load4 (lanes.increment[o] + 4 * h);

            for (int k = 0; k < 4; ++k)
            {
                inverseDt[o][h][k] = dt[o][h][k] > 0.0 ? 1.0 / dt[o][h][k] : 0.0;
                oneMinusDt[o][h][k] = 1.0 - dt[o][h][k];
            }
        }
    }

    const float level = lanes.octaveLevel;
    const floats half = floats {} + 0.5f;
    const floats two = half * 4.0f;
    const floats a1 = loadLanes<floats> (lanes.a1), a2 = loadLanes<floats> (lanes.a2),
                 a3 = loadLanes<floats> (lanes.a3);
    const floats velocityGain = loadLanes<floats> (lanes.velocityGain);
    floats ic1 = loadLanes<floats> (lanes.ic1), ic2 = loadLanes<floats> (lanes.ic2);
    const int count = lanes.count;
    const bool allAtFullLevel = lanes.lanesAtFullLevel == count;
    const floats ones = half * 2.0f;

    // Sources and filters in one pass: each filter step waits for the last
    // one, and the processor fills that wait with the oscillators of the
    // samples ahead, whose phase chains are short.
    for (int i = 0; i < numSamples; ++i)
    {
        floats saw[3];

        for (int o = 0; o < 3; ++o)
        {
            double4 values[Groups];
            for (size h = 0; h < Groups; ++h)
                values[h] = sawStep<WholeCycles> (t[o][h], dt[o][h], inverseDt[o][h], oneMinusDt[o][h]);
            saw[o] = LaneFloats<Groups>::fromDoubles (values);
        }

        // The same float operations, in the same order, as one voice alone.
        floats s = half * saw[0] + half * saw[1];
        s = s + saw[2] * level * 0.4f;
        const floats d = s - ic2;
        const floats bp = a1 * ic1 + a2 * d;
        const floats lp = ic2 + a2 * ic1 + a3 * d;
        ic1 = two * bp - ic1;
        ic2 = two * lp - ic2;

        floats envelope = ones;
        if (! allAtFullLevel)
            for (int lane = 0; lane < count; ++lane)
                envelope[lane] = lanes.envelope[lane][i];

        storeLanes (lanes.laneOutput[i], lp * envelope * velocityGain * 0.6f);
    }

    // Voice by voice, as the voices would add themselves one after another;
    // a second pass, so the sums do not hold up the filters. A run of samples
    // at a time: their rows turned into one vector per voice, the voices are
    // added to the run in the same order, each sample's sum exactly as alone.
    constexpr int run = 4 * Groups;
    int i = 0;

    for (; i + run <= numSamples; i += run)
    {
        floats lane[4 * Groups];
        LaneFloats<Groups>::columns (lanes.laneOutput + i, lane);

        const floats before = loadLanes<floats> (left + i);
        floats sum = before;
        for (int k = 0; k < count; ++k)
            sum += lane[k];

        storeLanes (left + i, sum);

        if (right != nullptr)
        {
            const floats rightBefore = loadLanes<floats> (right + i);
            floats sumRight = rightBefore;
            for (int k = 0; k < count; ++k)
                sumRight += lane[k];

            storeLanes (right + i, rightBefore == before ? sum : sumRight);
        }
    }

    for (; i < numSamples; ++i)
    {
        const float* out = lanes.laneOutput[i];
        const float before = left[i];
        float sum = before;

        for (int lane = 0; lane < count; ++lane)
            sum += out[lane];

        left[i] = sum;

        if (right != nullptr)
        {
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

    for (int o = 0; o < 3; ++o)
        for (size h = 0; h < Groups; ++h)
            store4 (lanes.phase[o] + 4 * h, t[o][h]);

    storeLanes (lanes.ic1, ic1);
    storeLanes (lanes.ic2, ic2);
}

template <size Groups>
static void renderLanes (vyr::syn::VoiceLanes& lanes, float* left, float* right, int numSamples) noexcept
{
    bool wholeCycles = false;

    for (int o = 0; o < 3; ++o)
        for (size lane = 0; lane < 4 * Groups; ++lane)
            wholeCycles = wholeCycles || lanes.increment[o][lane] >= 1.0;

    if (wholeCycles)
        renderLanes<Groups, true> (lanes, left, right, numSamples);
    else
        renderLanes<Groups, false> (lanes, left, right, numSamples);
}

void render (vyr::syn::VoiceLanes& lanes, float* left, float* right, int numSamples) noexcept
{
    // Up to four voices fill one group of lanes: half the work of eight.
    if (lanes.count <= 4)
        renderLanes<1> (lanes, left, right, numSamples);
    else
        renderLanes<2> (lanes, left, right, numSamples);
}
} // namespace VYR_VOICE_LANES_NAMESPACE
