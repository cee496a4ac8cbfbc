#include "CpuFeatures.h"

namespace vyr::cpu
{
bool hasAvx2() noexcept
{
#if defined(__x86_64__) || defined(_M_X64)
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}

bool hasAvx2AndFma() noexcept
{
#if defined(__x86_64__) || defined(_M_X64)
    return hasAvx2() && __builtin_cpu_supports ("fma") != 0;
#else
    return false;
#endif
}
} // namespace vyr::cpu
