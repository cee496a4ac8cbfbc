// Builds the lane kernel a second time, for the x86-64 baseline, with lane masks tested as two
// SSE2 halves. At static initialisation it picks the AVX2 build when the processor reports AVX2,
// and this baseline build otherwise. Every render through renderVoiceLanes goes to that pick, and
// its name can be read back.
#define VYR_VOICE_LANES_NAMESPACE vyr_voice_lanes_baseline
// Whether any of four lane masks is set: two SSE2 halves.
#define VYR_VOICE_LANES_ANY(mask)                                                                                      \
    ((__builtin_ia32_movmskpd ((double2) __builtin_shufflevector ((mask), (mask), 0, 1)) |                             \
      __builtin_ia32_movmskpd ((double2) __builtin_shufflevector ((mask), (mask), 2, 3))) != 0)
#include "VoiceLanesKernel.h"

#include "vyr/CpuFeatures.h"

namespace vyr_voice_lanes_avx2
{
// Defined in the AVX2 translation unit and only declared here, so it can be taken as a kernel
// pointer.
void render (vyr::syn::VoiceLanes&, float*, float*, int) noexcept;
}

namespace vyr::syn
{
namespace
{
using Kernel = void (*) (VoiceLanes&, float*, float*, int) noexcept;

struct Choice
{
    Kernel kernel;
    const char* name;
};

Choice choose() noexcept
{
    if (vyr::cpu::hasAvx2())
        return { vyr_voice_lanes_avx2::render, "AVX2" };

    return { vyr_voice_lanes_baseline::render, "baseline" };
}

// Chosen once, when the plug-in is loaded, never on the audio thread.
const Choice chosen = choose();
} // namespace

void renderVoiceLanes (VoiceLanes& lanes, float* left, float* right, int numSamples) noexcept
{
    chosen.kernel (lanes, left, right, numSamples);
}

// Skips the dispatch and runs the baseline build whatever the processor supports.
void renderVoiceLanesBaseline (VoiceLanes& lanes, float* left, float* right, int numSamples) noexcept
{
    vyr_voice_lanes_baseline::render (lanes, left, right, numSamples);
}

const char* voiceLanesInstructionSet() noexcept
{
    // Either "AVX2" or "baseline", naming the kernel that renderVoiceLanes calls.
    return chosen.name;
}
} // namespace vyr::syn
