/*
 * Fills the obsidian theme and keeps the one shared record that drawing code reads and may change.
 * Also builds the monospaced and sans-serif fonts the drawing uses.
 */
#include "Theme.h"

namespace vyr::ui
{
Theme obsidianTheme()
{
    // Theme's fields have no initialisers, so any field added to Theme must also be set here, or
    // its float is left indeterminate.
    Theme t;
    t.background = juce::Colour (0xff0c0c0e);
    t.panel = juce::Colour (0xff141417);
    t.surface = juce::Colour (0xff1a1a1e);
    t.track = juce::Colour (0xff26262b);
    t.outline = juce::Colour (0xff34343b);
    t.accent = juce::Colour (0xffe8b24c);
    t.accentBright = juce::Colour (0xfff3d38a);
    t.accentDeep = juce::Colour (0xffc9922f);
    t.ember = juce::Colour (0xff8a2f1c);
    t.glow = juce::Colour (0xff37b9a8);
    t.glowBright = juce::Colour (0xff7fe6d6);
    t.textBright = juce::Colour (0xffeceae6);
    t.textDim = juce::Colour (0xffa6988a);
    t.textMuted = juce::Colour (0xff6f6357);
    t.danger = juce::Colour (0xffff5c4d);
    t.green = juce::Colour (0xff8fcb6e);

    t.spareA = 12.0f;
    t.knobArcRatio = 0.16f;
    t.spareB = 6.0f;
    t.titleSize = 22.0f;
    t.headingSize = 15.0f;
    t.captionSize = 12.0f;
    t.labelSize = 11.0f;
    t.smallSize = 10.0f;
    return t;
}

Theme& mutableTheme()
{
    // A function-local static, so it is built on the first call and that initialisation is
    // thread-safe; every call returns the same record.
    static Theme theme = obsidianTheme();
    return theme;
}

// JUCE 7 has no FontOptions; the Font constructors below give the same
// typeface, pixel height and style name ("Bold" / "Regular").
juce::Font monoFont (float size, bool)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), size, juce::Font::bold);
}

juce::Font sansFont (float size, bool bold)
{
    return juce::Font (size, bold ? juce::Font::bold : juce::Font::plain);
}
} // namespace vyr::ui
