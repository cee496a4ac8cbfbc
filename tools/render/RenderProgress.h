#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// A progress line for long renders, rewritten in place. It appears only once
// a render has taken a second, so short renders stay quiet, then at most five
// times a second, and it is wiped by finish(), or when the object goes.
namespace rezudo
{
class RenderProgress
{
public:
    // Shows nothing unless enabled; a command enables it only for a terminal.
    RenderProgress (std::ostream& out, bool enabled);
    ~RenderProgress();

    // The second's grace counts from here, when the rendering itself begins.
    // Times are in milliseconds on juce::Time's high-resolution counter.
    void start() { start (juce::Time::getMillisecondCounterHiRes()); }
    void start (double nowMs) { started = nowMs; }

    // The total is an upper bound, as a render may end early on silence.
    void update (double seconds, double upperBound)
    {
        update (seconds, upperBound, juce::Time::getMillisecondCounterHiRes());
    }
    void update (double seconds, double upperBound, double nowMs);

    // Wipes the line, if it was shown, and shows nothing more. Whatever the
    // command prints next (its summary, an error) would otherwise land on the
    // end of the progress text and stay there, so call this first.
    void finish();

private:
    std::ostream& out;
    const bool show;
    bool shown = false;
    bool finished = false;
    double started = 0.0;
    double lastShown = 0.0;
};
} // namespace rezudo
