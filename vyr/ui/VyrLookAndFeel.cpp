/*
 * Fills the framework's colour table from the theme and draws rotary sliders in layers. The track
 * arc goes first, then the value arc stroked twice: a wide translucent glow under the solid line.
 * A filled, outlined body and a rotated pill pointer come last. Every size follows from the knob
 * radius and the theme's arc ratio.
 */
#include "VyrLookAndFeel.h"

#include "Theme.h"

namespace vyr::ui
{
VyrLookAndFeel::VyrLookAndFeel()
{
    const auto& t = mutableTheme();

    setColour (juce::ResizableWindow::backgroundColourId, t.background);
    setColour (juce::Slider::textBoxTextColourId, t.textBright);
    // Hides the read-out's border.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, t.textBright);
    setColour (juce::ComboBox::backgroundColourId, t.background);
    setColour (juce::ComboBox::textColourId, t.textBright);
    setColour (juce::ComboBox::outlineColourId, t.outline);
    setColour (juce::ComboBox::arrowColourId, t.accent);
    setColour (juce::PopupMenu::backgroundColourId, t.panel);
    // Alpha 0x40 is about a quarter opacity, so the highlight tints the panel rather than covering
    // it.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, t.accent.withAlpha ((juce::uint8) 0x40));
    setColour (juce::TextButton::buttonColourId, t.panel);
    setColour (juce::TextButton::buttonOnColourId, t.accent);
    setColour (juce::TextButton::textColourOffId, t.textDim);
    // Text on a lit button takes the background colour, dark on the accent fill.
    setColour (juce::TextButton::textColourOnId, t.background);
}

VyrLookAndFeel::~VyrLookAndFeel() = default;

void VyrLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto& t = mutableTheme();

    // The inset leaves room for the glow, which spills half a line width
    // beyond the track.
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (6.0f);
    // For example, a 100 by 100 box reduced by 6 on each side leaves 88, so the radius is 44. With
    // a ratio of 0.16, lineW is 7.04 and arcRadius is 40.48.
    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f;
    const auto centre = area.getCentre();
    const auto lineW = radius * t.knobArcRatio;
    // Centring the stroke on this radius puts its outer edge exactly at the radius.
    const auto arcRadius = radius - lineW / 2.0f;

    const juce::PathStrokeType line (lineW, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (t.track);
    g.strokePath (track, line);

    // The framework gives sliderPos in 0..1, which maps the start angle to 0 and the end angle to
    // 1.
    const auto toAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    juce::Path value;
    value.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, rotaryStartAngle, toAngle, true);
    g.setColour (t.accent.withAlpha ((juce::uint8) 0x40));
    // Twice the line width, so the glow spills half a line width beyond each edge of the solid arc
    // drawn over it.
    g.strokePath (value,
                  juce::PathStrokeType (2.0f * lineW, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (t.accent);
    g.strokePath (value, line);

    // The body stays just inside the glow's inner edge.
    const auto knobR = radius - 1.7f * lineW;
    // The glow's inner edge is at radius - 1.5 lineW, so the body sits 0.2 lineW inside it. In the
    // example above, knobR is 44 - 11.97 = 32.03.
    const auto body = juce::Rectangle<float> (centre.x - knobR, centre.y - knobR, 2.0f * knobR, 2.0f * knobR);
    g.setColour (t.surface.brighter (0.1f));
    g.fillEllipse (body);
    g.setColour (t.outline);
    g.drawEllipse (body, 1.0f);

    // Drawn pointing up from the origin, then turned like the arcs and moved
    // to the centre; its ends are semicircles.
    juce::Path pointer;
    // The corner radius is half the 0.64 lineW width, which makes the ends semicircles. The pill
    // runs from 0.88 knobR to about 0.40 knobR from the centre.
    pointer.addRoundedRectangle (-0.32f * lineW, -0.88f * knobR, 0.64f * lineW, 0.88f * knobR * 0.55f, 0.32f * lineW,
                                 0.32f * lineW, true, true, true, true);
    // Rotating about the origin before the translation keeps the pointer pivoting on the knob
    // centre. JUCE's rotation and arc angles both turn clockwise from twelve o'clock on screen, so
    // the pointer matches the arc's end.
    pointer.applyTransform (juce::AffineTransform::rotation (toAngle).translated (centre.x, centre.y));
    g.setColour (t.accentBright);
    g.fillPath (pointer);
}
} // namespace vyr::ui
