#include "MeterComponent.h"

#include "Theme.h"

#include <cmath>

namespace vyr::ui
{
MeterComponent::MeterComponent (const std::array<std::atomic<float>, 3>& levels, int r, const juce::String& text) :
    source (levels.data()), reading (r), label (text)
{
    startTimer (refreshMs);
}

MeterComponent::~MeterComponent()
{
    // The timer must not fire into a half-destroyed meter.
    stopTimer();
}

void MeterComponent::timerCallback()
{
    const int slot = reading == 0 ? 0 : (reading == 2 ? 2 : 1);
    // Each slot is independent of any other data, so a relaxed load is enough.
    const float v = source[slot].load (std::memory_order_relaxed);

    float n = 0.0f;

    if (reading == 2)
        n = v / 18.0f;
    else if (v > 0.0f) // also false for NaN, which must show an empty bar
        n = (juce::jmax (20.0f * std::log10 (v), -60.0f) + 60.0f) / 60.0f;

    // Written so that a NaN on the linear reading also ends up as 0 and
    // cannot poison `level`.
    const float target = (n > 0.0f) ? juce::jmin (n, 1.0f) : 0.0f;

    if (level < target)
        level = target;
    else
        level += (target - level) * fallFactor;

    repaint();
}

void MeterComponent::paint (juce::Graphics& g)
{
    const auto& t = mutableTheme();
    const int width = getWidth();
    const int height = getHeight();

    g.setColour (t.textMuted);
    g.setFont (monoFont (t.smallSize, true));
    const int labelH = juce::jmin (15, height);
    g.drawText (label, juce::Rectangle<int> (0, height - labelH, width, labelH), juce::Justification::centred, true);

    const auto barArea = juce::Rectangle<float> (2.0f, 2.0f, (float) juce::jmax (0, width - 4),
                                                 (float) juce::jmax (0, height - labelH - 4));
    g.setColour (t.track);
    g.fillRoundedRectangle (barArea, 3.0f);

    juce::Colour barColour;
    if (reading == 2)
        barColour = t.accentDeep;
    else if (level > dangerLevel)
        barColour = t.danger;
    else if (reading == 0)
        barColour = t.glow;
    else
        barColour = t.accent;

    const auto bar = barArea.withTop (barArea.getBottom() - level * barArea.getHeight());
    g.setColour (barColour);
    g.fillRoundedRectangle (bar, 3.0f);
}
} // namespace vyr::ui
