#define VYR_VOICE_LANES_NAMESPACE vyr_voice_lanes_baseline
#include "VoiceLanesKernel.h"

namespace vyr_voice_lanes_avx2
{
void render (vyr::syn::VoiceLanes&, float*, float*, int) noexcept;
}

namespace vyr::syn
{
namespace
{
using Kernel = void (*) (VoiceLanes&, float*, float*, int) noexcept;

Kernel chooseKernel() noexcept
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx2"))
        return vyr_voice_lanes_avx2::render;
#endif
    return vyr_voice_lanes_baseline::render;
}

// Chosen once, on first use; the voices' prepare() makes that first use
// happen outside the audio thread.
const Kernel kernel = chooseKernel();
} // namespace

void renderVoiceLanes (VoiceLanes& lanes, float* left, float* right, int numSamples) noexcept
{
    kernel (lanes, left, right, numSamples);
}
} // namespace vyr::syn
