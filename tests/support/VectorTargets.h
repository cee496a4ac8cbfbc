#pragma once

#include "vyr/simd/Targets.h"

#include <gtest/gtest.h>
#include <hwy/highway.h>
#include <hwy/targets.h>

#include <iostream>
#include <string>
#include <vector>

namespace vyr::test
{
// Runs `body` once for every instruction set the build compiled that this
// processor can run, with the vector kernels forced onto it (SCOPED_TRACE
// names it), then lets them choose freely again. The compiled sets this
// processor cannot run are printed and recorded, so a report shows what was
// not covered here; the returned list names the sets that did run.
template <typename Body> std::vector<std::string> forEachVectorTarget (Body&& body)
{
    const auto supported = hwy::SupportedTargets();
    std::vector<std::string> ran, notRunnable;

    for (auto targets = static_cast<int64_t> (HWY_TARGETS); targets != 0; targets &= targets - 1)
    {
        const int64_t target = targets & -targets;
        const std::string name = hwy::TargetName (target);

        if ((supported & target) == 0)
        {
            notRunnable.push_back (name);
            continue;
        }

        hwy::SetSupportedTargetsForTest (target);
        vyr::simd::chooseBestTarget();
        SCOPED_TRACE ("vector target " + name);
        ran.push_back (name);
        body (name);
    }

    hwy::SetSupportedTargetsForTest (0);
    vyr::simd::chooseBestTarget();

    std::string skipped;
    for (const auto& name : notRunnable)
        skipped += (skipped.empty() ? "" : " ") + name;

    if (! skipped.empty())
    {
        std::cout << "[ targets  ] compiled but not runnable on this processor: " << skipped << "\n";
        testing::Test::RecordProperty ("targetsNotRun", skipped);
    }

    return ran;
}
} // namespace vyr::test
