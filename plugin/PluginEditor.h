#pragma once

#include "vyr/ui/MeterComponent.h"
#include "vyr/ui/VyrLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>
#include <vector>

class StringProcessor;

// A caption above a combo box, for a choice parameter in the editor's grid.
// Its items are added by the editor before the attachment binds the box.
class LabeledCombo : public juce::Component
{
public:
    explicit LabeledCombo (const juce::String& captionText);
    ~LabeledCombo() override;

    void resized() override;

    juce::Label caption;
    juce::ComboBox box;
    // After the widgets, so it lets go of the box before the box goes.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledCombo)
};

// The plug-in's fixed 720 x 400 editor: a header with the painted title, the
// output meter and the preset selector, a grid of captioned knobs built from
// the `cells` table, and an on-screen keyboard along the bottom. All its state
// lives in the processor, so an editor opened later shows the same values.
class StringEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    struct Cell
    {
        juce::String paramId;
        juce::String caption;
        bool isCombo;
    };

    explicit StringEditor (StringProcessor& processor);
    ~StringEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int editorWidth = 720;
    static constexpr int editorHeight = 400;

private:
    void timerCallback() override;

    // Declaration order is teardown order. The controls only inherit `lnf`
    // (the destructor detaches it from the editor first), so they may go
    // after it; their attachments point into the processor, which outlives
    // the editor.
    std::vector<Cell> cells;
    std::vector<std::unique_ptr<juce::Component>> controls;
    StringProcessor& processor;
    vyr::ui::VyrLookAndFeel lnf;
    juce::ComboBox presetBox;
    vyr::ui::MeterComponent meter;
    juce::MidiKeyboardComponent keyboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StringEditor)
};
