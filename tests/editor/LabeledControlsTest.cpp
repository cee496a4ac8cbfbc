/*
 * Tests LabeledKnob and LabeledCombo: where each places its caption and widget across a range of
 * sizes, how their children are set up and styled, how a look-and-feel change on a parent reaches
 * the captions, and what a knob paints for its value. Each test builds its own controls, and
 * caption style is checked against the shared theme from mutableTheme. The painting test renders
 * the knob under VyrLookAndFeel and finds the arcs and pointer by colour along rays from the
 * centre, not by exact geometry.
 */
#include "EditorTestSupport.h"

#include "plugin/PluginEditor.h"
#include "vyr/ui/LabeledKnob.h"
#include "vyr/ui/Theme.h"
#include "vyr/ui/VyrLookAndFeel.h"

using namespace vyr::test;
using vyr::ui::LabeledKnob;
using vyr::ui::mutableTheme;

namespace
{
// Size given to a control and the bounds then expected for its caption and for the widget below it
// (a knob's slider or a combo's box), in the control's own coordinates.
struct LayoutCase
{
    int w, h;
    juce::Rectangle<int> caption, widget;
};

// Every caption must use the default monospaced typeface, bold, at the theme's captionSize, in
// textDim; the values are read from mutableTheme at the time of the call.
void expectCaptionStyle (const juce::Label& caption)
{
    const auto font = caption.getFont();
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_FLOAT_EQ (font.getHeight(), mutableTheme().captionSize);
    EXPECT_TRUE (font.isBold());
    EXPECT_EQ (caption.findColour (juce::Label::textColourId), mutableTheme().textDim);
}
} // namespace

// Example: at 86 x 10 the caption takes all 10 rows and the slider starts at y 10 with zero
// height, so neither part gets a negative size; 0 x 0 leaves both empty.
TEST (LabeledKnob, CaptionAboveKnobInEverySize)
{
    // The caption strip is 16 pixels, or the whole height of a shorter control.
    const LayoutCase cases[] = {
        { 86, 90, { 0, 0, 86, 16 }, { 0, 16, 86, 74 } }, { 120, 40, { 0, 0, 120, 16 }, { 0, 16, 120, 24 } },
        { 86, 16, { 0, 0, 86, 16 }, { 0, 16, 86, 0 } },  { 86, 10, { 0, 0, 86, 10 }, { 0, 10, 86, 0 } },
        { 0, 0, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        LabeledKnob knob ("TONE");
        knob.setSize (200, 200); // so that every case is a real resize
        knob.setSize (c.w, c.h);
        EXPECT_EQ (knob.caption.getBounds(), c.caption);
        EXPECT_EQ (knob.slider.getBounds(), c.widget);
    }
}

// A knob built from a caption text alone has exactly two children, an editable 72 x 16 read-out
// below a rotary drag slider, and no parameter attachment.
TEST (LabeledKnob, IsARotaryKnobWithAnEditableReadOutBelowAndAStyledCaption)
{
    LabeledKnob knob ("ENSEMBLE");

    EXPECT_EQ (knob.getNumChildComponents(), 2);
    EXPECT_TRUE (knob.slider.isVisible());
    EXPECT_TRUE (knob.caption.isVisible());
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (knob.slider.isTextBoxEditable());
    EXPECT_EQ (knob.slider.getTextBoxWidth(), 72);
    EXPECT_EQ (knob.slider.getTextBoxHeight(), 16);

    EXPECT_EQ (knob.caption.getText(), "ENSEMBLE");
    EXPECT_EQ (knob.caption.getJustificationType(), juce::Justification::centred);
    expectCaptionStyle (knob.caption);
    EXPECT_EQ (knob.attachment, nullptr);
}

// Both captions first get a 30-pixel red font. Setting a look-and-feel on the parent then reaches
// the children, and only the knob puts back the theme caption style, while the combo keeps the
// changed font and colour.
TEST (LabeledKnob, NewLookAndFeelReappliesTheCaptionStyleButComboKeepsItsOwn)
{
    vyr::ui::VyrLookAndFeel lnf;
    juce::Component parent;
    LabeledKnob knob ("RATE");
    LabeledCombo combo ("MODE");
    parent.addAndMakeVisible (knob);
    parent.addAndMakeVisible (combo);

    for (juce::Label* caption : { &knob.caption, &combo.caption })
    {
        caption->setFont (juce::Font (30.0f));
        caption->setColour (juce::Label::textColourId, juce::Colours::red);
    }

    parent.setLookAndFeel (&lnf);

    expectCaptionStyle (knob.caption);
    EXPECT_FLOAT_EQ (combo.caption.getFont().getHeight(), 30.0f);
    EXPECT_EQ (combo.caption.findColour (juce::Label::textColourId), juce::Colours::red);

    // Detaches the look-and-feel from the parent before the locals are destroyed.
    parent.setLookAndFeel (nullptr);
}

// The box starts 18 pixels below the caption strip, with 2-pixel side insets and an 8-pixel bottom
// margin, and its size is clamped at zero. Example: at 86 x 43 it starts at 16 + 18 = 34 and is 43
// - 34 - 8 = 1 high; at 86 x 40 that height would be -2 and becomes 0; at 3 x 10 the width 3 - 4
// becomes 0.
TEST (LabeledCombo, CaptionAboveABoxThatNeverGetsANegativeSize)
{
    const LayoutCase cases[] = {
        { 86, 90, { 0, 0, 86, 16 }, { 2, 34, 82, 48 } }, { 86, 43, { 0, 0, 86, 16 }, { 2, 34, 82, 1 } },
        { 86, 40, { 0, 0, 86, 16 }, { 2, 34, 82, 0 } },  { 3, 10, { 0, 0, 3, 10 }, { 2, 28, 0, 0 } },
        { 0, 0, { 0, 0, 0, 0 }, { 2, 18, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        LabeledCombo combo ("MODE");
        combo.setSize (200, 200); // so that every case is a real resize
        combo.setSize (c.w, c.h);
        EXPECT_EQ (combo.caption.getBounds(), c.caption);
        EXPECT_EQ (combo.box.getBounds(), c.widget);
    }
}

// In JUCE child order the caption comes first and the box second, so the box is painted above the
// caption.
TEST (LabeledCombo, CaptionIsStyledLikeTheKnobs)
{
    LabeledCombo combo ("MODE");
    EXPECT_EQ (combo.caption.getText(), "MODE");
    EXPECT_EQ (combo.caption.getJustificationType(), juce::Justification::centred);
    expectCaptionStyle (combo.caption);
    EXPECT_EQ (combo.getIndexOfChildComponent (&combo.caption), 0);
    EXPECT_EQ (combo.getIndexOfChildComponent (&combo.box), 1);
}

TEST (LabeledKnob, PaintsTheKnobForItsValueInsideTheSliderArea)
{
    vyr::ui::VyrLookAndFeel lnf;
    const auto& t = mutableTheme();
    LabeledKnob knob ("DRIVE");
    knob.setLookAndFeel (&lnf);
    knob.setSize (86, 90);
    knob.slider.setRange (0.0, 4.0);
    knob.slider.setValue (2.0); // half the sweep: the pointer stands straight up

    const auto rotary = knob.slider.getRotaryParameters();
    // The sweep runs from 1.2 pi to 2.8 pi, 1.6 pi in all, so its middle is 2 pi, which is 12
    // o'clock, where value 2 of the range 0 to 4 points.
    ASSERT_FLOAT_EQ (rotary.startAngleRadians, 1.2f * juce::MathConstants<float>::pi);
    ASSERT_FLOAT_EQ (rotary.endAngleRadians, 2.8f * juce::MathConstants<float>::pi);

    const auto image = paintComponent (knob, t.background);

    // The knob is centred in the slider's own area, above the read-out, and
    // shows its value by direction: rays from the centre meet the amber value
    // arc before the value, the dark track after it, and the pointer along it.
    const auto area =
        lnf.getSliderLayout (knob.slider).sliderBounds.translated (knob.slider.getX(), knob.slider.getY()).toFloat();
    const auto centre = area.getCentre();
    // Half the shorter side: the largest radius that stays inside the area.
    const float reach = 0.5f * juce::jmin (area.getWidth(), area.getHeight());
    const float span = rotary.endAngleRadians - rotary.startAngleRadians;
    // The quarter and three-quarter directions lie inside the value arc and inside the unfilled
    // track. The opposite direction, 3 pi, points straight down into the gap between the ends of
    // the sweep, where only the body lies.
    const float quarter = rotary.startAngleRadians + 0.25f * span;
    const float threeQuarters = rotary.startAngleRadians + 0.75f * span;
    const float value = rotary.startAngleRadians + 0.5f * span;
    const float opposite = value + juce::MathConstants<float>::pi;
    // Stops here if the area is too small for the ray checks that follow.
    ASSERT_GT (reach, 15.0f);

    // Presence is tested with tolerance 2 and absence with 24, so even anti-aliased pixels of the
    // wrong colour make the absence checks fail.
    EXPECT_TRUE (rayMeets (image, centre, quarter, 0.0f, reach, t.accent, 2));
    EXPECT_FALSE (rayMeets (image, centre, quarter, 0.0f, reach, t.track, 2));
    EXPECT_TRUE (rayMeets (image, centre, threeQuarters, 0.0f, reach, t.track, 2));
    EXPECT_FALSE (rayMeets (image, centre, threeQuarters, 0.0f, reach, t.accent, 24));
    EXPECT_TRUE (rayMeets (image, centre, value, 0.0f, reach, t.accentBright, 2));
    EXPECT_FALSE (rayMeets (image, centre, opposite, 0.0f, reach, t.accentBright, 24));
    EXPECT_TRUE (rayMeets (image, centre, opposite, 0.0f, reach, t.surface.brighter (0.1f), 2)); // the body

    // Outwards from the centre: the body, then the arcs around it, which reach
    // close to the edge of the area; the pointer stays on the body.
    const auto body = rayCrossing (image, centre, opposite, 0.0f, reach, t.surface.brighter (0.1f), 2);
    const auto valueArc = rayCrossing (image, centre, quarter, 0.0f, reach, t.accent, 2);
    const auto track = rayCrossing (image, centre, threeQuarters, 0.0f, reach, t.track, 2);
    const auto pointer = rayCrossing (image, centre, value, 0.0f, reach, t.accentBright, 2);
    // Each range runs from the first to the last radius where its colour was found, so these
    // compare where the body ends with where each arc begins.
    EXPECT_LT (body.getEnd(), valueArc.getStart());
    EXPECT_LT (body.getEnd(), track.getStart());
    EXPECT_GT (valueArc.getEnd(), 0.75f * reach);
    EXPECT_GT (track.getEnd(), 0.75f * reach);
    EXPECT_LT (pointer.getEnd(), body.getEnd());

    // Nothing of the knob is painted outside its area: only the caption and
    // the read-out share the component with it.
    const auto readOut = lnf.getSliderLayout (knob.slider).textBoxBounds + knob.slider.getPosition();
    juce::RectangleList<int> painted (area.getSmallestIntegerContainer());
    painted.add (readOut);
    painted.add (knob.caption.getBounds());
    // Tolerance 0 means even a faint anti-aliased pixel counts, and the ASSERT stops at the first
    // such pixel instead of reporting every one.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! painted.containsPoint ({ x, y }))
                ASSERT_TRUE (colourNear (image.getPixelAt (x, y), t.background, 0)) << x << ", " << y;

    // Clears the knob's look-and-feel pointer before the test's locals are destroyed.
    knob.setLookAndFeel (nullptr);
}
