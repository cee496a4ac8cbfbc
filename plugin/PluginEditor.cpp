#include "PluginEditor.h"

#include "Params.h"
#include "PluginProcessor.h"
#include "Presets.h"
#include "vyr/ui/LabeledKnob.h"
#include "vyr/ui/Theme.h"

//==============================================================================
LabeledCombo::LabeledCombo (const juce::String& captionText)
{
    const auto& t = vyr::ui::mutableTheme();
    caption.setText (captionText, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (vyr::ui::monoFont (t.captionSize, true));
    caption.setColour (juce::Label::textColourId, t.textDim);

    addAndMakeVisible (caption);
    addAndMakeVisible (box);
}

LabeledCombo::~LabeledCombo() = default;

void LabeledCombo::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int c = juce::jmin (16, h);
    caption.setBounds (0, 0, w, c);
    // The box floats in the lower part of the cell, level with the knobs'
    // bodies rather than hugging the caption.
    box.setBounds (2, c + 18, juce::jmax (0, w - 4), juce::jmax (0, h - c - 26));
}

//==============================================================================
namespace
{
constexpr int headerHeight = 56;
constexpr int titleStripWidth = 250;
constexpr int presetStripWidth = 160;
constexpr int meterStripWidth = 60;
constexpr int keyboardHeight = 74;
constexpr int cellWidth = 86;
constexpr int cellHeight = 90;
} // namespace

StringEditor::StringEditor (StringProcessor& p) :
    juce::AudioProcessorEditor (p), processor (p), presetBox (juce::String()), meter (p.meterLevels, 1, "OUT"),
    keyboard (p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    // Installed on the editor only: every child inherits it.
    setLookAndFeel (&lnf);

    for (const auto& parameter : Params::parameters)
        cells.push_back ({ parameter.id, parameter.caption, false });

    auto& apvts = processor.apvts;

    for (const auto& cell : cells)
    {
        std::unique_ptr<juce::Component> control;

        if (cell.isCombo)
        {
            auto combo = std::make_unique<LabeledCombo> (cell.caption);

            // The items must exist before the attachment selects one.
            if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (cell.paramId)))
                combo->box.addItemList (choice->choices, 1);

            combo->attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
                apvts, cell.paramId, combo->box);
            control = std::move (combo);
        }
        else
        {
            auto knob = std::make_unique<vyr::ui::LabeledKnob> (cell.caption);
            knob->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                apvts, cell.paramId, knob->slider);
            control = std::move (knob);
        }

        addAndMakeVisible (*control);
        controls.push_back (std::move (control));
    }

    addAndMakeVisible (presetBox);
    presetBox.clear (juce::dontSendNotification);

    const auto& presets = Presets::getFactoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
        presetBox.addItem (presets[i].name, static_cast<int> (i) + 1);

    // Showing the current program must not re-apply it: that would overwrite
    // knob changes the user made after choosing it.
    presetBox.setSelectedId (processor.getCurrentProgram() + 1, juce::dontSendNotification);

    presetBox.onChange = [this]
    {
        const int id = presetBox.getSelectedId();
        if (id > 0)
            processor.setCurrentProgram (id - 1);
    };

    addAndMakeVisible (meter);

    keyboard.setKeyWidth (20.0f);
    keyboard.setLowestVisibleKey (36);
    addAndMakeVisible (keyboard);

    // The children were added after the look-and-feel was installed, and JUCE 7
    // tells a component about its look-and-feel only when it changes, not when
    // the component is added to a parent. Widgets that copy colours when they
    // build their parts (the knobs' value read-outs) would otherwise keep the
    // framework's default frame and text colours.
    sendLookAndFeelChange();

    startTimer (66);

    // Last, so the first layout pass finds every child in place.
    setSize (editorWidth, editorHeight);
}

StringEditor::~StringEditor()
{
    stopTimer();
    // The look-and-feel is a member and dies before the base class, which
    // would otherwise still point at it.
    setLookAndFeel (nullptr);
}

void StringEditor::timerCallback()
{
    repaint();
}

void StringEditor::paint (juce::Graphics& g)
{
    const auto& t = vyr::ui::mutableTheme();
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.fillAll (t.background);

    // A faint teal pool of light behind the upper middle of the panel, fading
    // out 270 px from its centre so the bottom corners stay plain.
    g.setGradientFill (juce::ColourGradient (t.glow.withAlpha ((juce::uint8) 0x1a), w / 2.0f, 110.0f,
                                             t.background.withAlpha ((juce::uint8) 0), w / 2.0f, 380.0f, true));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));

    g.setColour (t.accent);
    g.setFont (vyr::ui::monoFont (t.smallSize + 1.0f, true));
    g.drawText ("VYR", juce::Rectangle<float> (20.0f, 16.0f, 60.0f, 14.0f), juce::Justification::left, true);

    g.setColour (t.textBright);
    g.setFont (vyr::ui::sansFont (t.titleSize, true));
    g.drawText ("REZUDO", juce::Rectangle<float> (20.0f, 28.0f, 380.0f, 30.0f), juce::Justification::left, true);

    g.setColour (t.textMuted);
    g.setFont (vyr::ui::sansFont (t.smallSize + 1.0f, false));
    g.drawText ("String ensemble (Orvane-style)", juce::Rectangle<float> (20.0f, 58.0f, 380.0f, 16.0f),
                juce::Justification::left, true);
}

void StringEditor::resized()
{
    auto area = getLocalBounds().reduced (18);
    auto header = area.removeFromTop (headerHeight);

    // Kept free of children: the title is painted there.
    header.removeFromLeft (titleStripWidth);

    presetBox.setBounds (header.removeFromRight (presetStripWidth).reduced (4, 14));
    meter.setBounds (header.removeFromRight (meterStripWidth).reduced (4, 6));
    keyboard.setBounds (area.removeFromBottom (keyboardHeight).reduced (0, 6));

    area.removeFromTop (6);

    // The grid may run past the bottom of its area; at the fixed size the
    // eighth knob simply starts a second row.
    const int columns = juce::jmax (1, area.getWidth() / cellWidth);

    for (size_t i = 0; i < controls.size(); ++i)
    {
        const int index = static_cast<int> (i);
        controls[i]->setBounds (area.getX() + (index % columns) * cellWidth,
                                area.getY() + (index / columns) * cellHeight, cellWidth, cellHeight);
    }
}
