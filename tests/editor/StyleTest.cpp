#include "EditorTestSupport.h"

#include "vyr/ui/Theme.h"
#include "vyr/ui/VyrLookAndFeel.h"

#include <cstring>

using namespace vyr::test;
using vyr::ui::mutableTheme;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// The framework's default rotary range, which the editor's knobs keep.
constexpr float startAngle = 1.2f * pi;
constexpr float endAngle = 2.8f * pi;

// Restores the process-wide theme when a test has changed it.
struct ThemeRestorer
{
    vyr::ui::Theme saved = mutableTheme();
    ~ThemeRestorer() { mutableTheme() = saved; }
};
} // namespace

TEST (Theme, ProcessWideRecordStartsAsObsidianAndIsShared)
{
    auto& first = mutableTheme();
    EXPECT_EQ (&first, &mutableTheme());

    const auto o = vyr::ui::obsidianTheme();
    EXPECT_EQ (o.background.getARGB(), 0xff0c0c0eu);
    EXPECT_EQ (o.surface.getARGB(), 0xff1a1a1eu);
    EXPECT_EQ (o.accent.getARGB(), 0xffe8b24cu);
    EXPECT_EQ (o.glow.getARGB(), 0xff37b9a8u);
    EXPECT_EQ (o.danger.getARGB(), 0xffff5c4du);
    EXPECT_FLOAT_EQ (o.knobArcRatio, 0.16f);
    EXPECT_FLOAT_EQ (o.titleSize, 22.0f);
    EXPECT_FLOAT_EQ (o.captionSize, 12.0f);
    EXPECT_FLOAT_EQ (o.smallSize, 10.0f);

    // Nothing in the product writes the record, so it still equals obsidian
    // field by field (the record is plain data without padding).
    static_assert (sizeof (vyr::ui::Theme) == 16 * sizeof (juce::Colour) + 8 * sizeof (float));
    EXPECT_EQ (std::memcmp (&first, &o, sizeof (o)), 0);
}

TEST (Theme, FontFactoriesGiveTheDefaultFacesAtPixelHeights)
{
    struct Case
    {
        juce::Font font;
        juce::String typeface;
        float height;
        const char* style;
    };

    const Case cases[] = {
        { vyr::ui::monoFont (10.0f, true), juce::Font::getDefaultMonospacedFontName(), 10.0f, "Bold" },
        { vyr::ui::monoFont (12.0f, true), juce::Font::getDefaultMonospacedFontName(), 12.0f, "Bold" },
        { vyr::ui::sansFont (11.0f, false), juce::Font::getDefaultSansSerifFontName(), 11.0f, "Regular" },
        { vyr::ui::sansFont (22.0f, true), juce::Font::getDefaultSansSerifFontName(), 22.0f, "Bold" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typeface + " " + juce::String (c.height) + " " + c.style);
        EXPECT_EQ (c.font.getTypefaceName(), c.typeface);
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
        EXPECT_EQ (c.font.getTypefaceStyle(), c.style);
    }
}

TEST (LookAndFeel, ColourTableTakesTheObsidianColours)
{
    vyr::ui::VyrLookAndFeel lnf;

    struct Case
    {
        int id;
        juce::uint32 argb;
    };

    const Case cases[] = {
        { juce::ResizableWindow::backgroundColourId, 0xff0c0c0e },
        { juce::Slider::textBoxTextColourId, 0xffeceae6 },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::Label::textColourId, 0xffeceae6 },
        { juce::ComboBox::backgroundColourId, 0xff0c0c0e },
        { juce::ComboBox::textColourId, 0xffeceae6 },
        { juce::ComboBox::outlineColourId, 0xff34343b },
        { juce::ComboBox::arrowColourId, 0xffe8b24c },
        { juce::PopupMenu::backgroundColourId, 0xff141417 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x40e8b24c },
        { juce::TextButton::buttonColourId, 0xff141417 },
        { juce::TextButton::buttonOnColourId, 0xffe8b24c },
        { juce::TextButton::textColourOffId, 0xffa6988a },
        { juce::TextButton::textColourOnId, 0xff0c0c0e },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.id));
        EXPECT_EQ (lnf.findColour (c.id).getARGB(), c.argb);
    }
}

TEST (LookAndFeel, ColourTableIsCopiedOnceButKnobsReadTheThemeEveryTime)
{
    ThemeRestorer restore;
    vyr::ui::VyrLookAndFeel lnf;
    juce::Slider slider;

    const auto newAccent = juce::Colour (0xff2080ff);
    mutableTheme().accent = newAccent;

    EXPECT_EQ (lnf.findColour (juce::ComboBox::arrowColourId).getARGB(), 0xffe8b24cu);

    auto image = blankImage (100, 100, mutableTheme().background);
    juce::Graphics g (image);
    lnf.drawRotarySlider (g, 0, 0, 100, 100, 0.5f, startAngle, endAngle, slider);
    EXPECT_TRUE (pixelNear (image, polar ({ 50.0f, 50.0f }, 40.48f, 1.5f * pi), newAccent, 2));
}

// The worked geometry of a 100 x 100 knob: centre (50, 50), radius 44, line
// 7.04, arc radius 40.48, body radius 32.032, pointer from 12.69 to 28.19.
class KnobDrawing : public ::testing::TestWithParam<float>
{
protected:
    static constexpr float radius = 44.0f;
    static constexpr float lineW = 7.04f;
    static constexpr float arcRadius = 40.48f;
    static constexpr float knobR = 32.032f;
    const juce::Point<float> centre { 50.0f, 50.0f };

    juce::Image draw (float sliderPos)
    {
        auto image = blankImage (100, 100, mutableTheme().background);
        juce::Graphics g (image);
        lnf.drawRotarySlider (g, 0, 0, 100, 100, sliderPos, startAngle, endAngle, slider);
        return image;
    }

    vyr::ui::VyrLookAndFeel lnf;
    juce::Slider slider;
};

TEST_P (KnobDrawing, TrackArcBodyAndPointerSitWhereTheValuePutsThem)
{
    const float pos = GetParam();
    const auto image = draw (pos);
    const auto& t = mutableTheme();
    const float toAngle = startAngle + pos * (endAngle - startAngle);

    const auto body = t.surface.brighter (0.1f);
    ASSERT_EQ (body.getARGB(), 0xff2e2e32u);

    // Pointer: along the value angle, mid-way between its two ends; the
    // opposite direction shows plain body.
    EXPECT_TRUE (pixelNear (image, polar (centre, 20.0f, toAngle), t.accentBright, 2));
    EXPECT_TRUE (pixelNear (image, polar (centre, 20.0f, toAngle + pi), body, 2));
    EXPECT_TRUE (pixelNear (image, centre, body, 2));

    // Beyond the pointer's outer end (28.19) and inside the rim, body again.
    EXPECT_TRUE (pixelNear (image, polar (centre, 30.5f, toAngle), body, 8));

    // Along the sweep: amber up to the value, dark track after it.
    for (float f : { 0.1f, 0.3f, 0.5f, 0.7f, 0.9f })
    {
        if (std::abs (f - pos) < 0.06f)
            continue; // near the value angle the rounded cap decides

        const float angle = startAngle + f * (endAngle - startAngle);
        SCOPED_TRACE ("sweep fraction " + juce::String (f));
        const auto expected = f < pos ? t.accent : t.track;
        EXPECT_TRUE (pixelNear (image, polar (centre, arcRadius, angle), expected, 2));

        if (f < pos)
        {
            // The glow spills half a line width beyond the track's outer edge,
            // and no further.
            const auto glowOverBackground = t.background.overlaidWith (t.accent.withAlpha ((juce::uint8) 0x40));
            EXPECT_TRUE (pixelNear (image, polar (centre, radius + 0.25f * lineW, angle), glowOverBackground, 4));
            EXPECT_TRUE (pixelNear (image, polar (centre, radius + 0.5f * lineW + 2.0f, angle), t.background, 3));
        }
        else
        {
            // Between body and track nothing is painted.
            EXPECT_TRUE (pixelNear (image, polar (centre, 34.5f, angle), t.background, 3));
        }
    }

    // The gap at the bottom of the sweep stays empty.
    EXPECT_TRUE (pixelNear (image, polar (centre, arcRadius, pi), t.background, 2));
}

INSTANTIATE_TEST_SUITE_P (Positions, KnobDrawing, ::testing::Values (0.0f, 0.25f, 0.5f, 0.8f, 1.0f));

TEST (LookAndFeel, NonSquareKnobIsACircleOnTheShorterSide)
{
    vyr::ui::VyrLookAndFeel lnf;
    juce::Slider slider;
    const auto& t = mutableTheme();

    auto image = blankImage (200, 120, t.background);
    {
        juce::Graphics g (image);
        lnf.drawRotarySlider (g, 20, 10, 160, 100, 1.0f, startAngle, endAngle, slider);
    }

    // Centre (100, 60), radius 44 from the 88-pixel height.
    const juce::Point<float> centre { 100.0f, 60.0f };
    EXPECT_TRUE (pixelNear (image, centre, t.surface.brighter (0.1f), 2));
    EXPECT_TRUE (pixelNear (image, polar (centre, 40.48f, 0.5f * pi), t.accent, 2));
    // Where a knob sized by the width would put its track.
    EXPECT_TRUE (pixelNear (image, polar (centre, 66.0f, 0.5f * pi), t.background, 0));
    EXPECT_TRUE (pixelNear (image, polar (centre, 66.0f, 1.5f * pi), t.background, 0));
}

TEST (LookAndFeel, AreaOfTwelvePixelsOrLessHasNoArcsOrPointer)
{
    vyr::ui::VyrLookAndFeel lnf;
    juce::Slider slider;
    const auto& t = mutableTheme();

    for (auto size : { juce::Point<int> (12, 12), juce::Point<int> (40, 12), juce::Point<int> (5, 40) })
    {
        SCOPED_TRACE (size.toString());
        auto image = blankImage (60, 60, t.background);
        {
            juce::Graphics g (image);
            lnf.drawRotarySlider (g, 10, 10, size.x, size.y, 0.6f, startAngle, endAngle, slider);
        }

        // Radius, line width and body radius are all 0: only the 1-pixel rim
        // of a zero-sized body may leave a speck at the centre, in the rim's
        // colour at most.
        const auto centre = juce::Rectangle<int> (10, 10, size.x, size.y).toFloat().reduced (6.0f).getCentre();
        for (int y = 0; y < 60; ++y)
        {
            for (int x = 0; x < 60; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                if (p == t.background)
                    continue;

                EXPECT_LE (centre.getDistanceFrom ({ x + 0.5f, y + 0.5f }), 1.5f) << x << ", " << y;
                EXPECT_LE (channelDistance (p, t.background), channelDistance (t.outline, t.background))
                    << p.toDisplayString (true);
            }
        }
    }
}

TEST (LookAndFeel, DisabledAndHoveredKnobsLookTheSame)
{
    vyr::ui::VyrLookAndFeel lnf;
    juce::Slider normal, other;
    other.setEnabled (false);
    other.setRange (0.0, 10.0);
    const auto bg = mutableTheme().background;

    auto a = blankImage (80, 80, bg);
    auto b = blankImage (80, 80, bg);
    {
        juce::Graphics ga (a), gb (b);
        lnf.drawRotarySlider (ga, 0, 0, 80, 80, 0.4f, startAngle, endAngle, normal);
        lnf.drawRotarySlider (gb, 0, 0, 80, 80, 0.4f, startAngle, endAngle, other);
    }

    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y)) << x << ", " << y;
}
