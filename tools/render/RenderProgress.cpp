/*
 * Holds the times of the render's start and of the last line written, so update prints only after
 * the grace second and then 200 ms apart.
 */
#include "RenderProgress.h"

namespace rezudo
{
RenderProgress::RenderProgress (std::ostream& stream, bool enabled) : out (stream), show (enabled) {}

void RenderProgress::update (double seconds, double upperBound, double nowMs)
{
    if (! show || finished)
        return;

    // With started at 0, a call at 1500 ms prints; another at 1650 ms is skipped.
    if (nowMs - started < 1000.0 || nowMs - lastShown < 200.0)
        return;

    lastShown = nowMs;
    shown = true;
    out << "\rrendering " << juce::String (seconds, 1) << " s of at most " << juce::String (upperBound, 1) << " s ("
        << juce::roundToInt (100.0 * seconds / upperBound) << " %)   " << std::flush;
}

void RenderProgress::finish()
{
    // finish() can run twice, since the destructor calls it; shown keeps the second call silent.
    if (shown)
        out << "\r" << juce::String::repeatedString (" ", 60) << "\r" << std::flush;

    shown = false;
    finished = true;
}

RenderProgress::~RenderProgress()
{
    finish();
}
} // namespace rezudo
