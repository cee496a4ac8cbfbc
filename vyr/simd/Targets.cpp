#include "vyr/simd/Targets.h"

#include <hwy/highway.h>
#include <hwy/targets.h>

namespace vyr::simd
{
void chooseBestTarget() noexcept
{
    hwy::GetChosenTarget().Update (hwy::SupportedTargets());
}

const char* currentTargetName() noexcept
{
    // The best target that is both compiled and supported, as the dispatch
    // tables pick it.
    const auto usable = hwy::SupportedTargets() & HWY_TARGETS;
    return hwy::TargetName (usable & -usable);
}

namespace
{
const bool chosenAtLoad = []
{
    chooseBestTarget();
    return true;
}();
} // namespace
} // namespace vyr::simd
