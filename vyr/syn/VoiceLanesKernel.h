// The lane kernel, written once with the compiler's generic vector types and
// compiled twice: for the x86-64 baseline and, in a separate translation unit,
// for AVX2. Only vector operations and builtins appear here, so nothing
// compiled for AVX2 can leak into code that runs on older processors.
// Included only by VoiceLanesBaseline.cpp and VoiceLanesAvx2.cpp.

#include "VoiceLanes.h"

namespace VYR_VOICE_LANES_NAMESPACE
{
typedef double double4 __attribute__ ((vector_size (32)));
typedef float float8 __attribute__ ((vector_size (32)));
typedef long long long4 __attribute__ ((vector_size (32)));
typedef int int8 __attribute__ ((vector_size (32)));

static inline double4 load4 (const double* p)
{
    double4 v;
    __builtin_memcpy (&v, p, sizeof (v));
    return v;
}

static inline float8 load8 (const float* p)
{
    float8 v;
    __builtin_memcpy (&v, p, sizeof (v));
    return v;
}

static inline void store4 (double* p, double4 v)
{
    __builtin_memcpy (p, &v, sizeof (v));
}
static inline void store8 (float* p, float8 v)
{
    __builtin_memcpy (p, &v, sizeof (v));
}

static inline double4 select (long4 mask, double4 a, double4 b)
{
    return mask ? a : b;
}

static inline bool anySet (long4 mask)
{
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
}

// One step of four sawtooths: the PolyBLEP-corrected value at the current
// phase, then the phase advanced and wrapped once. Branch-free: a mispredicted
// "near a wrap?" test costs more than computing the correction every time.
static inline double4 sawStep (double4& t, double4 dt, double4 inverseDt, double4 oneMinusDt)
{
    const double4 one = { 1.0, 1.0, 1.0, 1.0 };
    const double4 zero = { 0.0, 0.0, 0.0, 0.0 };

    const double4 x1 = t * inverseDt;
    const double4 r1 = x1 + x1 - x1 * x1 - one;
    const double4 x2 = (t - one) * inverseDt;
    const double4 r2 = x2 * x2 + x2 + x2 + one;
    const double4 residual = select (t < dt, r1, select (t > oneMinusDt, r2, zero));
    const double4 value = ((t + t) - one) - residual;

    const double4 advanced = t + dt;
    t = select (advanced >= one, advanced - one, advanced);

    // Increments of a whole cycle or more (notes above the sample rate) need
    // the rest of the wrap; it never happens at ordinary rates.
    const long4 stillOutside = t >= one;
    if ((stillOutside[0] | stillOutside[1] | stillOutside[2] | stillOutside[3]) != 0)
        for (int k = 0; k < 4; ++k)
            if (t[k] >= 1.0)
                t[k] -= (double) (long long) t[k];

    return value;
}

static inline float8 toFloat8 (double4 low, double4 high)
{
    typedef float float4 __attribute__ ((vector_size (16)));
    const float4 l = __builtin_convertvector(low, float4);
    const float4 h = __builtin_convertvector(high, float4);
    return __builtin_shufflevector (l, h, 0, 1, 2, 3, 4, 5, 6, 7);
}

void render (vyr::syn::VoiceLanes& lanes, float* left, float* right, int numSamples) noexcept
{
    double4 t[3][2], dt[3][2], inverseDt[3][2], oneMinusDt[3][2];

    for (int o = 0; o < 3; ++o)
    {
        for (int h = 0; h < 2; ++h)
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
    const float8 half = { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    const float8 two = half * 4.0f;
    const float8 a1 = load8 (lanes.a1), a2 = load8 (lanes.a2), a3 = load8 (lanes.a3);
    const float8 velocityGain = load8 (lanes.velocityGain);
    float8 ic1 = load8 (lanes.ic1), ic2 = load8 (lanes.ic2);
    const int count = lanes.count;
    const bool allAtFullLevel = lanes.lanesAtFullLevel == count;
    const float8 ones = half * 2.0f;

    // First the sources for the whole chunk: the oscillators' phase chains
    // are short, so many samples' worth overlap...
    for (int i = 0; i < numSamples; ++i)
    {
        float8 saw[3];

        for (int o = 0; o < 3; ++o)
        {
            const double4 low = sawStep (t[o][0], dt[o][0], inverseDt[o][0], oneMinusDt[o][0]);
            const double4 high = sawStep (t[o][1], dt[o][1], inverseDt[o][1], oneMinusDt[o][1]);
            saw[o] = toFloat8 (low, high);
        }

        // The same float operations, in the same order, as one voice alone.
        float8 s = half * saw[0] + half * saw[1];
        s = s + saw[2] * level * 0.4f;
        store8 (lanes.laneOutput[i], s);
    }

    // ...then the filters, whose feedback makes each sample wait for the last.
    for (int i = 0; i < numSamples; ++i)
    {
        const float8 s = load8 (lanes.laneOutput[i]);
        const float8 d = s - ic2;
        const float8 bp = a1 * ic1 + a2 * d;
        const float8 lp = ic2 + a2 * ic1 + a3 * d;
        ic1 = two * bp - ic1;
        ic2 = two * lp - ic2;

        float8 envelope = ones;
        if (! allAtFullLevel)
            for (int lane = 0; lane < count; ++lane)
                envelope[lane] = lanes.envelope[lane][i];

        store8 (lanes.laneOutput[i], lp * envelope * velocityGain * 0.6f);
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
        for (int h = 0; h < 2; ++h)
            store4 (lanes.phase[o] + 4 * h, t[o][h]);

    store8 (lanes.ic1, ic1);
    store8 (lanes.ic2, ic2);
}
} // namespace VYR_VOICE_LANES_NAMESPACE
