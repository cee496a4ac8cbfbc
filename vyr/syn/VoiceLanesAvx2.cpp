// Built with -mavx2 (see CMakeLists.txt) and reached only through the
// run-time dispatch in VoiceLanesBaseline.cpp.
#define VYR_VOICE_LANES_NAMESPACE vyr_voice_lanes_avx2
// Whether any of four lane masks is set, in one instruction.
#define VYR_VOICE_LANES_ANY(mask) (__builtin_ia32_movmskpd256 ((double4) (mask)) != 0)
#include "VoiceLanesKernel.h"
