#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// A test that exposes a known product fault skips, with the fault named, until
// the fix lands, so the suite stays green meanwhile. Its body is complete:
// VYR_RUN_PENDING=1 in the environment runs it anyway, to watch it fail before
// the fix and pass after it; removing the line un-skips it for good.
#define VYR_PENDING_FIX(reason)                                                                                        \
    do                                                                                                                 \
    {                                                                                                                  \
        if (std::getenv ("VYR_RUN_PENDING") == nullptr)                                                                \
            GTEST_SKIP() << "needs fix: " << reason;                                                                   \
    } while (false)
