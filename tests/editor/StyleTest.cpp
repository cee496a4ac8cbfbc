#include "EditorTestSupport.h"

#include "vyr/ui/Theme.h"
#include "vyr/ui/VyrLookAndFeel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

using namespace vyr::test;
using vyr::ui::mutableTheme;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// The framework's default rotary range, which the editor's knobs keep.
constexpr float startAngle = 1.2f * pi;
constexpr float endAngle = 2.8f * pi;

// The theme colour a pixel looks most like, by name: what a user would call
// it, whatever shading the framework adds.
juce::String nearestThemeColour (juce::Colour c)
{
    const auto& t = mutableTheme();
    const std::pair<const char*, juce::Colour> palette[] = {
        { "background", t.background },
        { "panel", t.panel },
        { "surface", t.surface },
        { "track", t.track },
        { "outline", t.outline },
        { "accent", t.accent },
        { "accentBright", t.accentBright },
        { "accentDeep", t.accentDeep },
        { "ember", t.ember },
        { "glow", t.glow },
        { "glowBright", t.glowBright },
        { "textBright", t.textBright },
        { "textDim", t.textDim },
        { "textMuted", t.textMuted },
        { "danger", t.danger },
        { "green", t.green },
    };

    const auto* best = &palette[0];
    for (const auto& entry : palette)
        if (channelDistance (c, entry.second) < channelDistance (c, best->second))
            best = &entry;
    return best->first;
}

// How much of `ink` a pixel holds when `ink` was drawn translucently over
// `under`: 0 for none, 1 for all of it, or -1 when the pixel is no such mix
// (another colour altogether, such as a darker shade of the ink).
float coverageOf (juce::Colour pixel, juce::Colour under, juce::Colour ink)
{
    const float alpha = (float) (pixel.getRed() - under.getRed()) / (float) (ink.getRed() - under.getRed());
    const auto mix = under.interpolatedWith (ink, alpha);
    return channelDistance (pixel, mix) <= 3 ? alpha : -1.0f;
}

// Restores the process-wide theme when a test has changed it.
struct ThemeRestorer
{
    vyr::ui::Theme saved = mutableTheme();
    ~ThemeRestorer() { mutableTheme() = saved; }
};
} // namespace

// What the obsidian palette must do for whoever looks at the editor. The
// drawing tests check that each thing is painted in its theme field; these
// check that the fields, together, make a screen that reads.

// Every text is legible on the background it sits on: 4.5:1 for the
// captions and the amber "VYR" mark, as for body text. The subtitle and the
// meter caption are muted on purpose and may recede, but no further than the
// 3:1 floor for text. (The texts drawn by the framework's widgets are read
// back from their pixels in the look-and-feel tests below.)
TEST (Theme, EveryTextIsLegibleOnTheBackground)
{
    const auto o = vyr::ui::obsidianTheme();

    struct Case
    {
        const char* text;
        juce::Colour ink;
        double minimum;
    };

    const Case cases[] = {
        { "title", o.textBright, 4.5 },
        { "knob captions", o.textDim, 4.5 },
        { "VYR mark", o.accent, 4.5 },
        { "subtitle and meter caption", o.textMuted, 3.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_GE (contrastRatio (c.ink, o.background), c.minimum) << c.ink.toDisplayString (true);
    }
}

// Bright, dim and muted text read as three ranks, each clearly fainter than
// the one above it, not as one grey.
TEST (Theme, TextColoursStepDownFromBrightThroughDimToMuted)
{
    const auto o = vyr::ui::obsidianTheme();
    EXPECT_GT (contrastRatio (o.textBright, o.background), contrastRatio (o.textDim, o.background));
    EXPECT_GT (contrastRatio (o.textDim, o.background), contrastRatio (o.textMuted, o.background));
    EXPECT_GE (contrastRatio (o.textBright, o.textDim), 1.5);
    EXPECT_GE (contrastRatio (o.textDim, o.textMuted), 1.5);
}

// A dark theme: from the background through the panel, the knob's surface
// and its track to the outline, each is a step lighter than the one before,
// so the structure shows in faint relief; and even the lightest stays darker
// than every colour drawn over them, so each text, arc and bar is light on
// dark.
TEST (Theme, SurfacesLightenFromTheBackgroundAndStayBelowEverythingOnThem)
{
    const auto o = vyr::ui::obsidianTheme();
    const auto lightness = [] (juce::Colour c) { return contrastRatio (c, juce::Colours::black); };

    const std::pair<const char*, juce::Colour> layers[] = {
        { "background", o.background }, { "panel", o.panel },     { "surface", o.surface },
        { "track", o.track },           { "outline", o.outline },
    };

    for (size_t i = 1; i < std::size (layers); ++i)
        EXPECT_GT (lightness (layers[i].second), lightness (layers[i - 1].second))
            << layers[i].first << " over " << layers[i - 1].first;

    const std::pair<const char*, juce::Colour> drawnOnThem[] = {
        { "accent", o.accent },         { "accentBright", o.accentBright },
        { "accentDeep", o.accentDeep }, { "glow", o.glow },
        { "textBright", o.textBright }, { "textDim", o.textDim },
        { "textMuted", o.textMuted },   { "danger", o.danger },
    };

    for (const auto& ink : drawnOnThem)
        EXPECT_GT (lightness (ink.second), lightness (o.outline)) << ink.first;
}

// The meter's bar shows on its trough (3:1, the floor for shapes) in every
// colour it takes, and near full scale it turns from amber (or teal) to a red
// that reads as a warning: red in hue, saturated, and a clear step of hue
// away from the colour it replaces rather than a deeper amber.
TEST (Theme, MeterBarsShowOnTheTroughAndTheWarningReadsAsRed)
{
    const auto o = vyr::ui::obsidianTheme();

    const std::pair<const char*, juce::Colour> bars[] = {
        { "glow", o.glow }, { "accent", o.accent }, { "accentDeep", o.accentDeep }, { "danger", o.danger }
    };

    for (const auto& bar : bars)
        EXPECT_GE (contrastRatio (bar.second, o.track), 3.0) << bar.first;

    // Hue in degrees, and the shorter way round the circle between two.
    const auto hue = [] (juce::Colour c) { return 360.0 * c.getHue(); };
    const auto hueApart = [] (double a, double b)
    {
        const double d = std::fmod (std::abs (a - b), 360.0);
        return std::min (d, 360.0 - d);
    };

    EXPECT_LE (hueApart (hue (o.danger), 0.0), 15.0) << o.danger.toDisplayString (true);
    EXPECT_GE (o.danger.getSaturation(), 0.5f);

    for (const auto& replaced : { std::make_pair ("accent", o.accent), std::make_pair ("glow", o.glow) })
        EXPECT_GE (hueApart (hue (o.danger), hue (replaced.second)), 30.0) << replaced.first;
}

// The title is the largest text, the knob captions come next, then the
// editor's small texts (smallSize + 1: the "VYR" mark and the subtitle) and
// the meter caption (smallSize). The knob's proportions are measured on the
// drawn knob (KnobDrawing below), which follows the worked geometry.
TEST (Theme, TextSizesRankTitleThenCaptionsThenSmallTexts)
{
    const auto o = vyr::ui::obsidianTheme();
    EXPECT_GT (o.titleSize, o.captionSize);
    EXPECT_GT (o.captionSize, o.smallSize + 1.0f);
}

TEST (Theme, ProcessWideRecordStartsAsObsidianAndIsShared)
{
    auto& first = mutableTheme();
    EXPECT_EQ (&first, &mutableTheme());

    // Nothing in the product writes the record, so it still equals obsidian
    // field by field (the record is plain data without padding).
    const auto o = vyr::ui::obsidianTheme();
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

// What the standard widgets look like under the look-and-feel: each is
// painted and its fill, frame and text are read back from the pixels. Texts
// must also be readable on their fills.
TEST (LookAndFeel, ComboBoxIsADarkBoxWithAnAmberArrowAndBrightText)
{
    vyr::ui::VyrLookAndFeel lnf;
    const auto& t = mutableTheme();
    juce::ComboBox box;
    box.setLookAndFeel (&lnf);
    box.setSize (152, 28);
    box.addItem ("Dark Strings", 1);
    box.setSelectedId (1, juce::dontSendNotification);

    const auto image = paintComponent (box, juce::Colours::magenta);
    const auto fill = dominantColour (image, image.getBounds());
    EXPECT_TRUE (colourNear (fill, t.background, 0));

    // A one-pixel frame down the left edge.
    EXPECT_TRUE (colourNear (image.getPixelAt (0, 14), t.outline, 2));
    EXPECT_TRUE (colourNear (image.getPixelAt (1, 14), t.background, 2));

    // The arrow sits at the right and is amber, drawn a touch translucent.
    const auto arrow = findInk (image, { 122, 0, 30, 28 }, t.accent, fill);
    EXPECT_GT (arrow.count, 5);
    EXPECT_GE (coverageOf (arrow.closest, fill, t.accent), 0.85f) << arrow.closest.toDisplayString (true);

    const auto text = findInk (image, { 2, 2, 110, 24 }, t.textBright, fill);
    EXPECT_GT (text.count, 20);
    EXPECT_LE (text.distance, 24) << text.closest.toDisplayString (true);
    EXPECT_GE (contrastRatio (text.closest, fill), 4.5);

    box.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, ButtonsAreDarkWhenOffAndAmberWhenOnWithReadableText)
{
    vyr::ui::VyrLookAndFeel lnf;
    const auto& t = mutableTheme();

    struct Case
    {
        bool on;
        const char* fillName;
        juce::Colour fill, text;
    };

    const Case cases[] = { { false, "panel", t.panel, t.textDim }, { true, "accent", t.accent, t.background } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.on ? "on" : "off");
        juce::TextButton button ("HOLD");
        button.setLookAndFeel (&lnf);
        button.setSize (96, 32);
        button.setToggleState (c.on, juce::dontSendNotification);

        const auto image = paintComponent (button, t.background);
        // The framework draws button fills slightly desaturated.
        const auto fill = dominantColour (image, image.getBounds());
        EXPECT_EQ (nearestThemeColour (fill), juce::String (c.fillName)) << fill.toDisplayString (true);
        EXPECT_TRUE (colourNear (fill, c.fill, 24));

        const auto text = findInk (image, image.getBounds().reduced (8), c.text, fill);
        EXPECT_GT (text.count, 20);
        EXPECT_LE (text.distance, 24) << text.closest.toDisplayString (true);
        EXPECT_GE (contrastRatio (text.closest, fill), 4.5);

        button.setLookAndFeel (nullptr);
    }
}

TEST (LookAndFeel, LabelsAndValueReadOutsAreBrightTextWithoutAFrame)
{
    vyr::ui::VyrLookAndFeel lnf;
    const auto& t = mutableTheme();

    juce::Label label ({}, "6.00 kHz");
    label.setLookAndFeel (&lnf);
    label.setSize (100, 24);
    const auto labelImage = paintComponent (label, t.background);
    const auto labelText = findInk (labelImage, labelImage.getBounds(), t.textBright, t.background);
    EXPECT_GT (labelText.count, 20);
    EXPECT_LE (labelText.distance, 24) << labelText.closest.toDisplayString (true);
    EXPECT_GE (contrastRatio (labelText.closest, t.background), 4.5);
    label.setLookAndFeel (nullptr);

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    knob.setLookAndFeel (&lnf);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 72, 16);
    knob.setRange (0.0, 100.0);
    knob.setValue (42.0);
    knob.setSize (86, 74);
    const auto knobImage = paintComponent (knob, t.background);
    const auto box = lnf.getSliderLayout (knob).textBoxBounds;
    ASSERT_FALSE (box.isEmpty());

    // No frame: the read-out's edges show the background.
    for (auto p :
         { juce::Point<int> (box.getCentreX(), box.getY()), juce::Point<int> (box.getCentreX(), box.getBottom() - 1),
           juce::Point<int> (box.getX(), box.getCentreY()), juce::Point<int> (box.getRight() - 1, box.getCentreY()) })
        EXPECT_TRUE (colourNear (knobImage.getPixelAt (p.x, p.y), t.background, 0)) << p.toString();

    const auto value = findInk (knobImage, box, t.textBright, t.background);
    EXPECT_GT (value.count, 10);
    EXPECT_LE (value.distance, 24) << value.closest.toDisplayString (true);
    knob.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, MenusAndWindowsTakeThePanelAndBackgroundColours)
{
    vyr::ui::VyrLookAndFeel lnf;
    const auto& t = mutableTheme();

    auto menu = blankImage (200, 48, juce::Colours::magenta);
    {
        juce::Graphics g (menu);
        lnf.drawPopupMenuBackground (g, 200, 48);
        lnf.drawPopupMenuItem (g, { 0, 24, 200, 24 }, false, true, true, false, false, "Fast Swirl", {}, nullptr,
                               nullptr);
    }

    EXPECT_TRUE (colourNear (dominantColour (menu, { 0, 0, 200, 24 }), t.panel, 0));
    // The highlighted item is washed with a quarter of the accent.
    EXPECT_TRUE (colourNear (dominantColour (menu, { 0, 24, 200, 24 }),
                             t.panel.overlaidWith (t.accent.withAlpha ((juce::uint8) 0x40)), 1));

    juce::ResizableWindow window ("window", false);
    window.setLookAndFeel (&lnf);
    window.setSize (120, 80);
    const auto windowImage = paintComponent (window, juce::Colours::magenta);
    EXPECT_TRUE (colourNear (dominantColour (windowImage, windowImage.getBounds()), t.background, 0));
    window.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, ColourTableIsCopiedOnceButKnobsReadTheThemeEveryTime)
{
    ThemeRestorer restore;
    vyr::ui::VyrLookAndFeel lnf;
    juce::Slider slider;

    const auto original = mutableTheme().accent;
    const auto newAccent = juce::Colour (0xff2080ff);
    mutableTheme().accent = newAccent;

    EXPECT_EQ (lnf.findColour (juce::ComboBox::arrowColourId), original);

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

    // The body is drawn a tenth brighter than the surface, so that it shows
    // on the background; the pointer and the value arc stand out clearly.
    const auto body = t.surface.brighter (0.1f);
    EXPECT_GT (contrastRatio (body, t.background), 1.2);
    EXPECT_GE (contrastRatio (t.accentBright, body), 4.5);
    EXPECT_GE (contrastRatio (t.accent, t.track), 4.5);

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
