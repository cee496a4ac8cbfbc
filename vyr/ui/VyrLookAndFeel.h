#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyr::ui
{
// Gives the framework's widgets the obsidian colours and draws rotary knobs in
// the plug-in's own style: dark track, amber value arc with a soft glow, a
// round body with a thin rim and a pale-gold pill pointer.
//
// The colour table is copied from the theme once, at construction; the knob
// drawing reads the theme afresh on every call. The owner must detach this
// look-and-feel from its components before destroying it.
class VyrLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VyrLookAndFeel();
    ~VyrLookAndFeel() override;

    // The slider argument is ignored on purpose: disabled, hovered and dragged
    // knobs look the same, and the colours come from the theme alone.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};
} // namespace vyr::ui
