/*
 * Tests MeterComponent, which on each timerCallback reads one of three atomic slots, chosen by its
 * reading index, turns that value into a bar level between 0 and 1, and paints a bar and a caption
 * from it. The tests call timerCallback directly, so each tick happens exactly when the test asks.
 * Readings 0 and 1, and any other index, which falls back to slot 1, map -60 to 0 dBFS onto the
 * bar, while reading 2 is linear over 0 to 18. The level jumps up at once and closes a fifth of
 * the gap on each falling tick.
 */
#include "EditorTestSupport.h"

#include "vyr/ui/MeterComponent.h"
#include "vyr/ui/Theme.h"

#include <limits>

using namespace vyr::test;
using vyr::ui::MeterComponent;
using vyr::ui::mutableTheme;

namespace
{
// Holds the three atomic slots a meter reads from; tests store values into them between ticks to
// drive the meter.
struct Levels
{
    std::array<std::atomic<float>, 3> slots {};

    void set (float a, float b, float c)
    {
        slots[0] = a;
        slots[1] = b;
        slots[2] = c;
    }
};

// Non-finite inputs: NaN must give an empty bar and infinity a full one.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
} // namespace

TEST (Meter, FirstTickMapsTheChosenSlotToTheBar)
{
    // One reading index, the three slot values, and the level expected after the first tick.
    struct Case
    {
        const char* name;
        int reading;
        float slot0, slot1, slot2;
        float expected;
    };

    // Decibel readings span -60 dBFS (empty) to 0 dBFS (full); the linear
    // reading is value / 18. Each reading must look only at its own slot, so
    // the other slots hold values that would give a different bar.
    const Case cases[] = {
        { "half scale is -6.02 dB", 1, 0.9f, 0.5f, 9.0f, 0.89966f },
        { "full scale", 1, 0.0f, 1.0f, 0.0f, 1.0f },
        { "over full scale", 1, 0.0f, 4.0f, 0.0f, 1.0f },
        { "infinity", 1, 0.0f, inf, 0.0f, 1.0f },
        { "-20 dB", 1, 0.0f, 0.1f, 0.0f, 2.0f / 3.0f },
        { "-60 dB", 1, 0.0f, 0.001f, 0.0f, 0.0f },
        { "below -60 dB", 1, 0.0f, 0.0002f, 0.0f, 0.0f },
        { "silence", 1, 0.5f, 0.0f, 0.5f, 0.0f },
        { "negative", 1, 0.0f, -0.5f, 0.0f, 0.0f },
        { "not a number", 1, 0.0f, notANumber, 0.0f, 0.0f },
        { "reading 0 uses slot 0", 0, 0.5f, 0.1f, 18.0f, 0.89966f },
        { "reading 2 is linear on slot 2", 2, 1.0f, 1.0f, 9.0f, 0.5f },
        { "reading 2 full", 2, 0.0f, 0.0f, 36.0f, 1.0f },
        { "reading 2 negative", 2, 0.0f, 0.0f, -3.0f, 0.0f },
        { "reading 2 not a number", 2, 0.0f, 0.0f, notANumber, 0.0f },
        { "other readings use slot 1", 7, 1.0f, 0.1f, 18.0f, 2.0f / 3.0f },
        { "negative readings use slot 1", -1, 1.0f, 0.1f, 18.0f, 2.0f / 3.0f },
    };

    // Example: 0.5 is 20 log10 0.5 = -6.02 dB, and (-6.02 + 60) / 60 = 0.89966; 0.1 is -20 dB,
    // giving 40 / 60 = 2/3; reading 2 with 36 gives 36 / 18 = 2, clamped to 1.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Levels levels;
        levels.set (c.slot0, c.slot1, c.slot2);
        MeterComponent meter (levels.slots, c.reading, "OUT");
        // The level is zero until the first tick reads a slot.
        EXPECT_EQ (meter.getLevel(), 0.0f);
        meter.timerCallback();
        EXPECT_NEAR (meter.getLevel(), c.expected, 2e-5f);
    }
}

TEST (Meter, RisesAtOnceAndFallsByAFifthOfTheGapPerTick)
{
    Levels levels;
    MeterComponent meter (levels.slots, 1, "OUT");

    // 0.01 is -40 dB, so (-40 + 60) / 60 = 1/3.
    levels.slots[1] = 0.001f * 10.0f; // -40 dB, a third of the bar
    meter.timerCallback();
    ASSERT_NEAR (meter.getLevel(), 1.0f / 3.0f, 1e-5f);

    levels.slots[1] = 1.0f;
    meter.timerCallback();
    ASSERT_FLOAT_EQ (meter.getLevel(), 1.0f);

    // After a full-scale peak and silence: 0.8, 0.64, 0.512 ... and below 0.1
    // on the eleventh tick, about 363 ms later.
    levels.slots[1] = 0.0f;
    float expected = 1.0f;
    for (int tick = 1; tick <= 11; ++tick)
    {
        meter.timerCallback();
        expected *= 0.8f;
        SCOPED_TRACE (tick);
        EXPECT_NEAR (meter.getLevel(), expected, 1e-5f);
        // 0.8 to the tenth power is about 0.107 and to the eleventh about 0.086, so tick 11 is the
        // first below 0.1.
        EXPECT_EQ (meter.getLevel() < 0.1f, tick == 11);
    }

    // Falling towards a non-zero target closes a fifth of that gap.
    levels.slots[1] = 1.0f;
    meter.timerCallback();
    levels.slots[1] = 0.5f;
    meter.timerCallback();
    // The target 0.5 maps to 0.89966, so the level moves from 1 by a fifth of the 0.10034 gap, to
    // about 0.97993.
    EXPECT_NEAR (meter.getLevel(), 1.0f + (0.89966f - 1.0f) * 0.2f, 1e-5f);
}

namespace
{
// The editor's meter size: caption strip (0, 29, 52, 15), bar area (2, 2, 48, 25).
constexpr int meterW = 52, meterH = 44;
// Top and bottom of the bar area in pixels, 25 rows apart.
constexpr float barTop = 2.0f, barBottom = 27.0f;

// Resizes before painting so that each call draws at the requested size; the default is the
// editor's meter size.
juce::Image paintMeter (MeterComponent& meter, int w = meterW, int h = meterH)
{
    meter.setSize (w, h);
    return paintComponent (meter, mutableTheme().background);
}
} // namespace

TEST (Meter, BarColourAndHeightFollowTheLevel)
{
    const auto& t = mutableTheme();

    struct Case
    {
        const char* name;
        int reading;
        float value;
        juce::Colour colour;
    };

    // 0.537 and 0.617 sit at levels 0.91 and 0.93, either side of the red line.
    const Case cases[] = {
        { "half scale, amber", 1, 0.5f, t.accent },
        { "just under the red line", 1, 0.537f, t.accent },
        { "just over the red line", 1, 0.617f, t.danger },
        { "full scale, red", 1, 1.0f, t.danger },
        { "reading 0, teal", 0, 0.5f, t.glow },
        { "reading 0, red", 0, 1.0f, t.danger },
        { "reading 2, half", 2, 9.0f, t.accentDeep },
        { "reading 2, never red", 2, 18.0f, t.accentDeep },
        { "quiet, low bar", 1, 0.01f, t.accent },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Levels levels;
        // Puts the value in the slot the meter reads for this index, following the slot choice
        // checked in the first test.
        const int slot = c.reading == 0 ? 0 : (c.reading == 2 ? 2 : 1);
        levels.slots[(size_t) slot] = c.value;
        MeterComponent meter (levels.slots, c.reading, "OUT");
        meter.timerCallback();

        const auto image = paintMeter (meter);
        // Expected top edge of the bar: for example, level 0.5 gives 27 - 0.5 x 25 = 14.5.
        const float top = barBottom - meter.getLevel() * (barBottom - barTop);

        // Samples just inside the top of the bar, near its bottom and near its left side, so the
        // whole bar must take the case's colour, not a single row.
        EXPECT_TRUE (pixelNear (image, { 26.0f, top + 2.5f }, c.colour, 1));
        EXPECT_TRUE (pixelNear (image, { 26.0f, barBottom - 1.5f }, c.colour, 1));
        EXPECT_TRUE (pixelNear (image, { 10.0f, barBottom - 1.5f }, c.colour, 1));

        // Runs only when more than 3 pixels of track remain above the bar, so the sample above the
        // top still lies inside the bar area; a full bar skips it.
        if (top - barTop > 3.0f)
        {
            EXPECT_TRUE (pixelNear (image, { 26.0f, top - 1.5f }, t.track, 1));
        }

        // The margin around the bar area stays unpainted.
        EXPECT_TRUE (pixelNear (image, { 0.5f, 14.0f }, t.background, 0));
        EXPECT_TRUE (pixelNear (image, { 51.5f, 14.0f }, t.background, 0));
        EXPECT_TRUE (pixelNear (image, { 26.0f, 0.5f }, t.background, 0));
    }
}

TEST (Meter, LeavesRedOnTheFirstFallingTick)
{
    const auto& t = mutableTheme();
    Levels levels;
    levels.slots[1] = 1.0f;
    MeterComponent meter (levels.slots, 1, "OUT");
    meter.timerCallback();
    // A full bar covers y 10 in red.
    EXPECT_TRUE (pixelNear (paintMeter (meter), { 26.0f, 10.0f }, t.danger, 1));

    levels.slots[1] = 0.0f;
    // One silent tick brings the level to 0.8, whose top is at 27 - 20 = 7, so y 10 is still
    // inside the bar but below the red line and now amber.
    meter.timerCallback();
    EXPECT_TRUE (pixelNear (paintMeter (meter), { 26.0f, 10.0f }, t.accent, 1));
}

TEST (Meter, CaptionIsDrawnUnderTheBarInTheMutedColour)
{
    const auto& t = mutableTheme();
    Levels levels;
    MeterComponent meter (levels.slots, 1, "OUT");
    meter.timerCallback();
    const auto image = paintMeter (meter);

    int inked = 0;
    for (int y = 0; y < meterH; ++y)
    {
        for (int x = 0; x < meterW; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Skips pixels close to the background and every row above 29, where the caption strip
            // starts, so only caption ink is counted.
            if (channelDistance (p, t.background) < 20 || y < 29)
                continue;

            ++inked;
            // Text anti-aliasing mixes background and caption colour only.
            EXPECT_LE (channelDistance (p, t.background.interpolatedWith (t.textMuted, 0.5f)), 60)
                << x << ", " << y << " " << p.toDisplayString (true);
        }
    }

    // More than 10 inked pixels shows that the caption was drawn at all.
    EXPECT_GT (inked, 10);
}

TEST (Meter, DegenerateSizesDrawNoBar)
{
    const auto& t = mutableTheme();
    Levels levels;
    levels.slots[1] = 1.0f;
    MeterComponent meter (levels.slots, 1, "OUT");
    // The level is full, so any bar drawn would be danger red.
    meter.timerCallback();

    // Shorter than the caption strip, or narrower than the bar margins.
    for (auto size : { juce::Point<int> (52, 10), juce::Point<int> (52, 15), juce::Point<int> (3, 44) })
    {
        SCOPED_TRACE (size.toString());
        const auto image = paintMeter (meter, size.x, size.y);

        // Every pixel must differ from the danger colour by more than 8 in some channel, so not
        // even a faint edge of a bar may show.
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                ASSERT_GT (channelDistance (image.getPixelAt (x, y), t.danger), 8) << x << ", " << y;
    }
}
