// Built with -mavx2 (see CMakeLists.txt) and reached only through the
// run-time dispatch in VoiceLanesBaseline.cpp.
#define VYR_VOICE_LANES_NAMESPACE vyr_voice_lanes_avx2
#include "VoiceLanesKernel.h"
