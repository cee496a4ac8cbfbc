#pragma once

#include "EditorTestSupport.h"

#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/PluginTables.h"
#include "vyr/ui/LabeledKnob.h"
#include "vyr/ui/MeterComponent.h"

#include <memory>
#include <vector>

namespace vyr::test
{
// Counts program changes, so a test can tell whether the editor called back
// into the processor.
class CountingProcessor : public StringProcessor
{
public:
    void setCurrentProgram (int index) override
    {
        ++programCalls;
        lastProgram = index;
        StringProcessor::setCurrentProgram (index);
    }

    int programCalls = 0;
    int lastProgram = -1;
};

// What the user sees of an editor, found through its children in the order
// the editor adds them: eight knobs, the preset selector, the meter, the
// keyboard.
struct EditorView
{
    explicit EditorView (juce::AudioProcessorEditor& e) : editor (e)
    {
        const int n = e.getNumChildComponents();
        for (int i = 0; i < n; ++i)
        {
            auto* child = e.getChildComponent (i);
            if (auto* k = dynamic_cast<vyr::ui::LabeledKnob*> (child))
                knobs.push_back (k);
            else if (auto* b = dynamic_cast<juce::ComboBox*> (child))
                presets = b;
            else if (auto* m = dynamic_cast<vyr::ui::MeterComponent*> (child))
                meter = m;
            else if (auto* kb = dynamic_cast<juce::MidiKeyboardComponent*> (child))
                keyboard = kb;
        }
    }

    vyr::ui::LabeledKnob* knob (const juce::String& caption) const
    {
        for (auto* k : knobs)
            if (k->caption.getText() == caption)
                return k;
        return nullptr;
    }

    juce::AudioProcessorEditor& editor;
    std::vector<vyr::ui::LabeledKnob*> knobs;
    juce::ComboBox* presets = nullptr;
    vyr::ui::MeterComponent* meter = nullptr;
    juce::MidiKeyboardComponent* keyboard = nullptr;
};

// The knob of the panel that controls a parameter, found by its caption in
// the test's own table.
inline vyr::ui::LabeledKnob* knobFor (const EditorView& view, const ParameterRow& row)
{
    return view.knob (row.caption);
}

class EditorTest : public ::testing::Test
{
protected:
    std::unique_ptr<juce::AudioProcessorEditor> openEditor()
    {
        // As a host does: the processor then knows its active editor.
        return std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditorIfNeeded());
    }

    CountingProcessor processor;
};
} // namespace vyr::test
