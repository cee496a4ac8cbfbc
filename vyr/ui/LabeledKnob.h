#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vyr::ui
{
// One cell of the editor's grid: a caption above a rotary knob with its value
// read-out underneath. Range, value text, text parsing and the double-click
// default all come from the parameter attachment the editor hands over; the
// look comes from the look-and-feel.
class LabeledKnob : public juce::Component
{
public:
    explicit LabeledKnob (const juce::String& captionText);
    ~LabeledKnob() override;

    void lookAndFeelChanged() override;
    void resized() override;

    // Height of the caption strip; a shorter control gives it all its height.
    static constexpr int captionHeight = 16;

    // Declared before the attachment, which refers to the slider and so must
    // go first.
    juce::Slider slider;
    juce::Label caption;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    void applyCaptionStyle();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledKnob)
};
} // namespace vyr::ui
