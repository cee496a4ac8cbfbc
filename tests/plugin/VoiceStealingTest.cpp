#include "support/ReferenceRun.h"

#include <gtest/gtest.h>

using vyr::test::ReferenceRun;

namespace
{
struct StealCase
{
    const char* what;
    // Notes held when the voices are full, in order, and what happens to
    // them before the stealing notes arrive.
    std::vector<int> held;
    std::vector<int> released;
    bool sustainPedal;
    std::vector<int> stealing;
};

// Each branch of the stealing rule: a note already sounding on the same
// pitch, the oldest released note, the oldest without a key down (held by
// the pedal), the oldest unprotected note, and with only the lowest and the
// highest left, the highest.
const StealCase stealCases[] = {
    { "the same pitch takes its own voice", { 40, 43, 47, 50, 53, 57, 60, 64 }, {}, false, { 50 } },
    { "a released note goes first", { 40, 43, 47, 50, 53, 57, 60, 64 }, { 53, 47 }, false, { 70, 71 } },
    { "then a note the pedal holds", { 40, 43, 47, 50, 53, 57, 60, 64 }, { 57, 43 }, true, { 70, 71, 72 } },
    { "then the oldest, sparing the lowest and highest",
      { 40, 43, 47, 50, 53, 57, 60, 64 },
      {},
      false,
      { 70, 71, 72, 73, 74, 75, 76 } },
    { "a run of steals on the same sample",
      { 30, 90, 45, 46, 47, 48, 49, 50 },
      { 46 },
      false,
      { 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 60, 61 } },
};
} // namespace

// Stealing a voice happens on the audio thread, in processBlock. The
// framework's rule frees and allocates its list of candidates at every steal;
// the processor's must choose the same voices (the reference model uses the
// framework's rule) without touching the heap.
TEST (VoiceStealing, ChoosesTheFrameworksVoiceWithoutTouchingTheHeap)
{
    for (const auto& c : stealCases)
    {
        SCOPED_TRACE (c.what);
        ReferenceRun run (48000.0, 2, 256);
        auto& f = run.fixture;

        for (size_t i = 0; i < c.held.size(); ++i)
            f.noteOn (c.held[i], 100, (int) i * 3);
        float worst = run.renderBlock (256);

        if (c.sustainPedal)
            f.send (juce::MidiMessage::controllerEvent (1, 64, 127));
        for (int note : c.released)
            f.noteOff (note, 10);
        worst = std::max (worst, run.renderBlock (256));

        for (size_t i = 0; i < c.stealing.size(); ++i)
            f.noteOn (c.stealing[i], 90, 20 + (int) i / 4);
        for (int block = 0; block < 4; ++block)
            worst = std::max (worst, run.renderBlock (256));

        EXPECT_EQ (f.log().allocations, 0u);
        EXPECT_EQ (f.log().deallocations, 0u);
        EXPECT_LT (worst, 1.0e-6f);
        EXPECT_EQ (f.activeVoices(), 8); // every voice still sounds: notes were stolen, not dropped
    }
}
