#include "render/RenderProgress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
constexpr double started = 50000.0; // any point on the millisecond counter
}

TEST (RenderProgress, AppearsAfterASecondAtMostFiveTimesASecondAndIsWipedAtTheEnd)
{
    std::ostringstream out;
    const juce::String wipe = "\r" + juce::String::repeatedString (" ", 60) + "\r";

    {
        rezudo::RenderProgress progress (out, true);
        progress.start (started);

        progress.update (0.5, 3.0, started + 999.0);
        EXPECT_EQ (out.str(), "");

        progress.update (1.5, 3.0, started + 1000.0);
        EXPECT_EQ (out.str(), "\rrendering 1.5 s of at most 3.0 s (50 %)   ");

        progress.update (1.6, 3.0, started + 1199.0);
        progress.update (2.4, 3.0, started + 1200.0);
        EXPECT_EQ (out.str(), "\rrendering 1.5 s of at most 3.0 s (50 %)   "
                              "\rrendering 2.4 s of at most 3.0 s (80 %)   ");
        out.str ("");
    }

    EXPECT_EQ (juce::String (out.str()), wipe);
}

TEST (RenderProgress, ShortOrDisabledRendersStayQuiet)
{
    std::ostringstream out;

    {
        // Done within the second: nothing shown, so nothing to wipe.
        rezudo::RenderProgress progress (out, true);
        progress.start (started);
        progress.update (2.0, 2.0, started + 900.0);
    }

    {
        rezudo::RenderProgress progress (out, false);
        progress.start (started);
        for (double t = 0.0; t < 10000.0; t += 100.0)
            progress.update (t / 1000.0, 10.0, started + t);
    }

    EXPECT_EQ (out.str(), "");
}
