#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

// Small helpers shared by the editor tests: pumping the message loop, reading
// pixels and placing points the way the knob drawing does.
namespace vyr::test
{
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
}

inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    if (channelDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true) << " (tolerance " << tolerance << ")";
}

inline ::testing::AssertionResult pixelNear (const juce::Image& image, juce::Point<float> p, juce::Colour expected,
                                             int tolerance)
{
    const int x = (int) std::floor (p.x);
    const int y = (int) std::floor (p.y);
    return colourNear (image.getPixelAt (x, y), expected, tolerance) << " at (" << x << ", " << y << ")";
}

// A point `radius` away from `centre` at `angle`, measured clockwise from 12
// o'clock: the convention of the knob arcs and the pointer.
inline juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

inline juce::Image blankImage (int w, int h, juce::Colour fill)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (fill);
    return image;
}

// Paints a component and its children over `fill`, at scale 1.
inline juce::Image paintComponent (juce::Component& c, juce::Colour fill)
{
    auto image = blankImage (c.getWidth(), c.getHeight(), fill);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}
} // namespace vyr::test
