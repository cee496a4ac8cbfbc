#pragma once

#include "support/WindowSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

// Small helpers shared by the editor tests: reading pixels, placing points
// the way the knob drawing does, and judging what a user sees.
namespace vyr::test
{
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
// How far apart two colours look to a reader: the contrast ratio of their
// relative luminances (1 for the same colour, 21 for black on white). Body
// text wants 4.5 or more; 3 is the usual floor for large text and shapes.
inline double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 v)
        {
            const double x = v / 255.0;
            return x <= 0.04045 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };
    const double la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

// The colour covering most of `area`: a widget's fill, whatever is drawn on it.
inline juce::Colour dominantColour (const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];

    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > best->second)
            best = it;
    return best == counts.end() ? juce::Colour() : juce::Colour (best->first);
}

// The pixels of an area that stand out (by more than 24 in some channel) from
// what lies beneath them, and among them the one closest to `ink`: text or a
// stroke drawn in `ink` gives at least one fully covered pixel close to it.
struct Ink
{
    int count = 0;
    juce::Colour closest;
    int distance = 1000;
};

template <typename BackgroundAt>
Ink findInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ink, BackgroundAt backgroundAt)
{
    Ink result;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (channelDistance (p, backgroundAt (x, y)) < 24)
                continue;

            ++result.count;
            if (channelDistance (p, ink) < result.distance)
            {
                result.distance = channelDistance (p, ink);
                result.closest = p;
            }
        }
    }
    return result;
}

inline Ink findInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ink, juce::Colour background)
{
    return findInk (image, area, ink, [background] (int, int) { return background; });
}

// Where a ray from `centre` at `angle` (clockwise from 12 o'clock), between
// the two radii, crosses pixels within `tolerance` of `colour`: the first and
// last such radius, or an empty range if none. It tells what a knob shows in
// one direction, and in what order outwards, without knowing its exact
// proportions.
inline juce::Range<float> rayCrossing (const juce::Image& image, juce::Point<float> centre, float angle,
                                       float fromRadius, float toRadius, juce::Colour colour, int tolerance)
{
    float first = -1.0f, last = -1.0f;
    for (float r = fromRadius; r <= toRadius; r += 0.25f)
    {
        const auto p = polar (centre, r, angle);
        const int x = (int) std::floor (p.x), y = (int) std::floor (p.y);
        if (image.getBounds().contains (x, y) && channelDistance (image.getPixelAt (x, y), colour) <= tolerance)
        {
            if (first < 0.0f)
                first = r;
            last = r;
        }
    }
    return first < 0.0f ? juce::Range<float>() : juce::Range<float> (first, last + 0.25f);
}

inline bool rayMeets (const juce::Image& image, juce::Point<float> centre, float angle, float fromRadius,
                      float toRadius, juce::Colour colour, int tolerance)
{
    return ! rayCrossing (image, centre, angle, fromRadius, toRadius, colour, tolerance).isEmpty();
}
} // namespace vyr::test
