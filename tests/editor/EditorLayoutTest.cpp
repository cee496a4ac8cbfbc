/*
 * Opens the editor and checks its fixed size, the order and placement of its children, how the
 * knob grid wraps at other widths, the keyboard and preset settings, and the shared look-and-feel.
 * It then inspects painted pixels: the background glow, the title colours, a knob's pointer, the
 * meter bar and the value read-outs. expectedBackground recomputes the background colour at any
 * point from the theme. paintEditorOnly calls the editor's own paint, without children, onto a
 * magenta image. The local findInk passes expectedBackground to the support findInk. Pixel checks
 * either compare against expectedBackground or look for theme colours within a small tolerance.
 */
#include "EditorFixture.h"

#include "vyr/ui/Theme.h"
#include "vyr/ui/VyrLookAndFeel.h"

using namespace vyr::test;
using vyr::ui::mutableTheme;

TEST_F (EditorTest, OpensAtAFixedSevenTwentyByFourHundred)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 720);
    EXPECT_EQ (editor->getHeight(), 400);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_EQ (processor.getActiveEditor(), editor.get());
}

TEST_F (EditorTest, ChildrenInOrderAndPlacedOnTheGrid)
{
    auto editor = openEditor();
    EditorView view (*editor);

    // Eight knobs, then the selector, the meter and the keyboard.
    ASSERT_EQ (editor->getNumChildComponents(), 11);
    // There is one knob per parameter.
    ASSERT_EQ (view.knobs.size(), (size_t) numParameters);
    ASSERT_NE (view.presets, nullptr);
    ASSERT_NE (view.meter, nullptr);
    ASSERT_NE (view.keyboard, nullptr);
    EXPECT_EQ (editor->getIndexOfChildComponent (view.presets), 8);
    EXPECT_EQ (editor->getIndexOfChildComponent (view.meter), 9);
    EXPECT_EQ (editor->getIndexOfChildComponent (view.keyboard), 10);

    // Seven 86-pixel columns fit the 684-pixel grid, so the eighth knob starts
    // a second row on its own. Knobs come in the host's parameter order.
    const juce::Rectangle<int> knobBounds[] = {
        { 18, 80, 86, 90 },  { 104, 80, 86, 90 }, { 190, 80, 86, 90 }, { 276, 80, 86, 90 },
        { 362, 80, 86, 90 }, { 448, 80, 86, 90 }, { 534, 80, 86, 90 }, { 18, 170, 86, 90 },
    };

    // Knob i must carry parameter i's caption and sit at column i mod 7. Column 6 is at 18 + 6·86
    // = 534, and knob 7 wraps to y = 80 + 90.
    for (int i = 0; i < numParameters; ++i)
    {
        SCOPED_TRACE (parameterTable[i].caption);
        EXPECT_EQ (view.knobs[(size_t) i]->caption.getText(), parameterTable[i].caption);
        EXPECT_EQ (view.knobs[(size_t) i]->getBounds(), knobBounds[i]);
        EXPECT_TRUE (view.knobs[(size_t) i]->isVisible());
    }

    struct Case
    {
        juce::Component* child;
        const char* what;
        juce::Rectangle<int> bounds;
    };

    // The selector, meter and keyboard sit at fixed bounds, outside the knob grid.
    const Case others[] = {
        { view.presets, "preset selector", { 546, 32, 152, 28 } },
        { view.meter, "meter", { 486, 24, 52, 44 } },
        { view.keyboard, "keyboard", { 18, 314, 684, 62 } },
    };

    for (const auto& c : others)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.child->getBounds(), c.bounds);
        EXPECT_TRUE (c.child->isVisible());
    }

    // The title strip of the header holds no child.
    const juce::Rectangle<int> titleStrip (18, 18, 250, 56);
    // The strip from (18, 18) to (268, 74) is left for the painted title, so no child may overlap
    // it.
    for (int i = 0; i < editor->getNumChildComponents(); ++i)
        EXPECT_FALSE (editor->getChildComponent (i)->getBounds().intersects (titleStrip)) << i;
}

// (width − 36) / 86 columns. At 400 that is 364/86 → 4, so knob 4 opens row 1 at (18, 170) and
// knob 7 is column 3 at 18 + 3·86 = 276. At 140 it is 1 column, so knob 7 is at y = 80 + 7·90 =
// 710. At 50 it is 0 columns, clamped to 1.
TEST_F (EditorTest, GridWrapsByWhateverWidthItIsGiven)
{
    auto editor = openEditor();
    EditorView view (*editor);

    struct Case
    {
        int width;
        juce::Point<int> fifth, eighth;
    };

    // Columns are (width - 36) / 86, at least one; rows grow past the bottom.
    const Case cases[] = {
        { 720, { 362, 80 }, { 18, 170 } },
        { 400, { 18, 170 }, { 276, 170 } },
        { 140, { 18, 440 }, { 18, 710 } },
        { 50, { 18, 440 }, { 18, 710 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        // The height stays at 400 while rows reach y = 710, so lower knobs lie past the bottom
        // edge.
        editor->setSize (c.width, 400);
        EXPECT_EQ (view.knobs[4]->getPosition(), c.fifth);
        EXPECT_EQ (view.knobs[7]->getPosition(), c.eighth);
        // Knobs keep their 86-pixel width however narrow the editor gets.
        EXPECT_EQ (view.knobs[7]->getWidth(), 86);
    }
}

TEST_F (EditorTest, KeyboardPresetsAndLookAndFeelAsTheUserMeetsThem)
{
    auto editor = openEditor();
    EditorView view (*editor);

    EXPECT_EQ (view.keyboard->getOrientation(), juce::MidiKeyboardComponent::horizontalKeyboard);
    EXPECT_FLOAT_EQ (view.keyboard->getKeyWidth(), 20.0f);
    EXPECT_EQ (view.keyboard->getLowestVisibleKey(), 36);
    EXPECT_EQ (view.keyboard->getRangeStart(), 0);
    EXPECT_EQ (view.keyboard->getRangeEnd(), 127);

    ASSERT_EQ (view.presets->getNumItems(), numPrograms());
    for (int i = 0; i < view.presets->getNumItems(); ++i)
    {
        // Item IDs start at 1 because a ComboBox reserves 0 for no selection. Item i therefore
        // shows program i.
        EXPECT_EQ (view.presets->getItemId (i), i + 1);
        EXPECT_EQ (view.presets->getItemText (i), programTable()[(size_t) i].name);
    }

    // Everything inherits the editor's own look-and-feel.
    auto* lnf = dynamic_cast<vyr::ui::VyrLookAndFeel*> (&editor->getLookAndFeel());
    ASSERT_NE (lnf, nullptr);
    for (int i = 0; i < editor->getNumChildComponents(); ++i)
        EXPECT_EQ (&editor->getChildComponent (i)->getLookAndFeel(), lnf) << i;
    // The slider sits inside a knob rather than directly under the editor, so this checks that the
    // look-and-feel reaches grandchildren too.
    EXPECT_EQ (&view.knobs[0]->slider.getLookAndFeel(), lnf);
}

//==============================================================================
namespace
{
// The background the editor paints at a point: the plain fill with the teal
// glow over it, fading from alpha 0x1a at (w/2, 110) to nothing 270 px away.
juce::Colour expectedBackground (float x, float y, float w = 720.0f)
{
    const auto& t = mutableTheme();
    // Worked example: at (360, 110) the distance is 0, so p = 0 and the glow is at full alpha
    // 0x1a. At (100, 390) the distance is √(260² + 280²) ≈ 382, which clamps to p = 1, leaving the
    // plain background.
    const float distance = juce::Point<float> (x, y).getDistanceFrom ({ w / 2.0f, 110.0f });
    const float p = juce::jlimit (0.0f, 1.0f, distance / 270.0f);
    const auto glow =
        t.glow.withAlpha ((juce::uint8) 0x1a).interpolatedWith (t.background.withAlpha ((juce::uint8) 0), p);
    return t.background.overlaidWith (glow);
}

juce::Image paintEditorOnly (juce::Component& editor)
{
    // Anything the editor's paint fails to cover stays magenta and fails the colour checks.
    auto image = blankImage (editor.getWidth(), editor.getHeight(), juce::Colours::magenta);
    juce::Graphics g (image);
    // Only the editor's own paint is called, not its children's, so pixels under knobs and the
    // keyboard still show the background.
    editor.paint (g);
    return image;
}
} // namespace

TEST_F (EditorTest, BackgroundGlowsFromTheUpperMiddleAndFadesBeforeTheCorners)
{
    auto editor = openEditor();
    const auto& t = mutableTheme();

    const auto whole = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    for (auto corner :
         { juce::Point<int> (0, 399), juce::Point<int> (719, 399), juce::Point<int> (0, 0), juce::Point<int> (719, 0) })
    {
        SCOPED_TRACE (corner.toString());
        // Every corner is more than 270 px from (360, 110); (0, 0), for example, is about 376 px
        // away. Even with children drawn, the corners must therefore be the plain fill.
        EXPECT_TRUE (colourNear (whole.getPixelAt (corner.x, corner.y), t.background, 1));
    }

    const auto image = paintEditorOnly (*editor);
    const auto centre = image.getPixelAt (360, 110);
    // At the glow's centre, green and blue must clearly exceed the plain background.
    EXPECT_GT (centre.getGreen(), t.background.getGreen() + 12);
    EXPECT_GT (centre.getBlue(), t.background.getBlue() + 12);

    // Samples along the radius and away from the title texts.
    for (auto p : { juce::Point<int> (360, 110), juce::Point<int> (360, 210), juce::Point<int> (560, 110),
                    juce::Point<int> (360, 300), juce::Point<int> (600, 300), juce::Point<int> (360, 375),
                    juce::Point<int> (100, 390) })
    {
        SCOPED_TRACE (p.toString());
        // The 0.5 offsets measure at the pixel centre, matching how the gradient is sampled.
        EXPECT_TRUE (
            colourNear (image.getPixelAt (p.x, p.y), expectedBackground ((float) p.x + 0.5f, (float) p.y + 0.5f), 2));
    }
}

namespace
{
// Where the framework puts a knob's value read-out, in the knob's coordinates.
juce::Rectangle<int> lnfTextBox (vyr::ui::LabeledKnob& knob)
{
    return knob.slider.getLookAndFeel().getSliderLayout (knob.slider).textBoxBounds + knob.slider.getPosition();
}

// The ink of a text drawn over the editor's background.
Ink findInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ink)
{
    // The per-pixel background lets ink be judged against the glow the editor actually paints, not
    // against a flat fill.
    return vyr::test::findInk (image, area, ink,
                               [] (int x, int y) { return expectedBackground ((float) x + 0.5f, (float) y + 0.5f); });
}
} // namespace

TEST_F (EditorTest, TitleBlockIsPaintedInItsColours)
{
    auto editor = openEditor();
    const auto& t = mutableTheme();
    const auto image = paintEditorOnly (*editor);

    struct Case
    {
        const char* text;
        juce::Rectangle<int> area;
        juce::Colour colour;
    };

    const Case cases[] = {
        { "VYR", { 20, 16, 60, 14 }, t.accent },
        { "REZUDO", { 20, 30, 380, 28 }, t.textBright },
        { "subtitle", { 20, 60, 380, 14 }, t.textMuted },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto ink = findInk (image, c.area, c.colour);
        // Enough pixels must be found, and the closest must lie within 24 of the expected colour.
        EXPECT_GT (ink.count, 20);
        EXPECT_LE (ink.distance, 24) << ink.closest.toDisplayString (true);
    }

    // Nothing is written between the title block and the meter.
    EXPECT_EQ (findInk (image, { 410, 18, 70, 56 }, t.textBright).count, 0);
}

TEST_F (EditorTest, KnobAndMeterShowTheProcessorsValues)
{
    const auto& t = mutableTheme();
    auto* volume = processor.apvts.getParameter ("volume");
    volume->setValueNotifyingHost (0.5f);
    // meterLevels[1] feeds the meter. The editor needs some message-loop ticks before it shows the
    // level.
    processor.meterLevels[1] = 0.5f;

    auto editor = openEditor();
    EditorView view (*editor);
    pumpMessages (150); // a few meter ticks

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    // Volume at mid-travel: the pointer stands straight up from the knob's
    // centre, and nothing of it shows below.
    auto* knob = knobFor (view, parameterRow ("volume"));
    ASSERT_NE (knob, nullptr);
    const auto area =
        knob->slider.getLookAndFeel()
            .getSliderLayout (knob->slider)
            .sliderBounds.translated (knob->getX() + knob->slider.getX(), knob->getY() + knob->slider.getY())
            .toFloat();
    const auto centre = area.getCentre();
    // The reach is half the smaller side of the slider area, so the rays stay inside the knob.
    const float reach = 0.5f * juce::jmin (area.getWidth(), area.getHeight());
    constexpr float pi = juce::MathConstants<float>::pi;
    // Angle 0 points straight up from the centre, where the pointer of a mid-travel knob lies.
    // Angle π points down, where only the knob's body should show.
    EXPECT_TRUE (rayMeets (image, centre, 0.0f, 0.0f, reach, t.accentBright, 2));
    EXPECT_FALSE (rayMeets (image, centre, pi, 0.0f, reach, t.accentBright, 24));
    EXPECT_TRUE (rayMeets (image, centre, pi, 0.0f, reach, t.surface.brighter (0.1f), 2)); // the knob's body

    // Meter (486, 24, 52, 44): bar area (488, 26, 48, 25); 0.5 is -6 dB, a
    // 0.9 bar in amber, with the trough above it.
    EXPECT_NEAR (view.meter->getLevel(), 0.89966f, 1e-4f);
    // The bar area spans y = 26 to 51. A 0.9 fill reaches up to about 51 − 22.5 = 28.5, so y = 45
    // is inside the amber bar and y = 27.2 is in the trough above it.
    EXPECT_TRUE (pixelNear (image, { 512.0f, 45.0f }, t.accent, 1));
    EXPECT_TRUE (pixelNear (image, { 512.0f, 27.2f }, t.track, 1));
}

TEST_F (EditorTest, ValueReadOutsAreBrightTextWithoutAFrame)
{
    auto editor = openEditor();
    EditorView view (*editor);
    const auto& t = mutableTheme();
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    for (auto* knob : view.knobs)
    {
        SCOPED_TRACE (knob->caption.getText());

        // The 72 x 16 read-out sits centred at the bottom of the slider.
        const auto box = lnfTextBox (*knob).translated (knob->getX(), knob->getY());
        // The read-out box is 72 × 16, taken from the look-and-feel's slider layout and moved into
        // editor coordinates.
        ASSERT_EQ (box.getWidth(), 72);
        ASSERT_EQ (box.getHeight(), 16);

        // No frame: the box's edges show the editor's background.
        for (auto p : { juce::Point<int> (box.getCentreX(), box.getY()),
                        juce::Point<int> (box.getCentreX(), box.getBottom() - 1),
                        juce::Point<int> (box.getX(), box.getCentreY()),
                        juce::Point<int> (box.getRight() - 1, box.getCentreY()) })
        {
            SCOPED_TRACE (p.toString());
            // The middle of each edge is where a frame would be drawn, so each must show the
            // expected background.
            EXPECT_TRUE (colourNear (image.getPixelAt (p.x, p.y),
                                     expectedBackground ((float) p.x + 0.5f, (float) p.y + 0.5f), 2));
        }

        // Some bright text must be present inside the box, so that it is not empty.
        const auto ink = findInk (image, box, t.textBright);
        EXPECT_GT (ink.count, 10);
        EXPECT_LE (ink.distance, 24) << ink.closest.toDisplayString (true);
    }
}
