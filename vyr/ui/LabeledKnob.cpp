/*
 * Builds a caption-over-knob cell: a rotary slider with an editable read-out below it and a
 * centred caption styled from the theme. The theme style is applied again whenever the
 * look-and-feel changes. Resizing gives the caption a top strip and the slider the rest.
 */
#include "LabeledKnob.h"

#include "Theme.h"

namespace vyr::ui
{
LabeledKnob::LabeledKnob (const juce::String& captionText)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The false leaves the read-out editable; the box is 72 by 16 pixels.
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 72, 16);
    addAndMakeVisible (slider);

    caption.setText (captionText, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    applyCaptionStyle();
    addAndMakeVisible (caption);
}

LabeledKnob::~LabeledKnob() = default;

void LabeledKnob::applyCaptionStyle()
{
    const auto& t = mutableTheme();
    caption.setFont (monoFont (t.captionSize, true));
    caption.setColour (juce::Label::textColourId, t.textDim);
}

void LabeledKnob::lookAndFeelChanged()
{
    // A new look-and-feel must not take the caption's theme style away.
    applyCaptionStyle();
}

void LabeledKnob::resized()
{
    // Clamped so a short control gives the slider zero height, never a negative one.
    const int c = juce::jmin (captionHeight, getHeight());
    caption.setBounds (0, 0, getWidth(), c);
    slider.setBounds (0, c, getWidth(), getHeight() - c);
}
} // namespace vyr::ui
