#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours, the knob proportion and the text sizes of every piece of the
// plug-in's own drawing, and the two font factories. There is one theme,
// obsidian; drawing code reads the process-wide copy through mutableTheme()
// at each use so that a change would show at the next repaint.
namespace vyr::ui
{
struct Theme
{
    juce::Colour background;
    juce::Colour panel;
    juce::Colour surface;
    juce::Colour track;
    juce::Colour outline;
    juce::Colour accent;
    juce::Colour accentBright;
    juce::Colour accentDeep;
    juce::Colour ember;
    juce::Colour glow;
    juce::Colour glowBright;
    juce::Colour textBright;
    juce::Colour textDim;
    juce::Colour textMuted;
    juce::Colour danger;
    juce::Colour green;

    float spareA;
    // Knob arc thickness as a fraction of the knob radius.
    float knobArcRatio;
    float spareB;
    // Text sizes are font heights in pixels.
    float titleSize;
    float headingSize;
    float captionSize;
    float labelSize;
    float smallSize;
};

// The shipped dark theme, by value.
Theme obsidianTheme();

// The one process-wide theme record, made from obsidianTheme() on first use
// and shared by every editor the host opens.
Theme& mutableTheme();

// The platform's default monospaced typeface, `size` pixels high. Every caller
// wants the bold cut, so the result is bold whatever `bold` says.
juce::Font monoFont (float size, bool bold);

// The platform's default sans-serif typeface, `size` pixels high.
juce::Font sansFont (float size, bool bold);
} // namespace vyr::ui
