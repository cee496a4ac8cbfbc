#include "EditorFixture.h"
#include "XKeys.h"

#include "support/AllocationCounter.h"
#include "support/BlockFixture.h"
#include "support/BufferMatch.h"

using namespace vyr::test;

namespace
{
float normalised (StringProcessor& p, const char* id)
{
    return p.apvts.getParameter (id)->getValue();
}

// The natural value a parameter actually holds once `value` is written to it.
float snapped (StringProcessor& p, const juce::String& id, float value)
{
    auto* param = p.apvts.getParameter (id);
    return param->convertFrom0to1 (param->convertTo0to1 (value));
}

void doubleClick (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                              0.0f, &c, &c, now, centre, now, 2, false);
    c.mouseDoubleClick (e);
}
} // namespace

TEST_F (EditorTest, SelectorShowsTheCurrentProgramWithoutCallingBack)
{
    processor.setCurrentProgram (2);
    // A knob moved after choosing the program must survive the editor opening.
    processor.apvts.getParameter ("volume")->setValueNotifyingHost (0.123f);
    processor.programCalls = 0;

    auto editor = openEditor();
    EditorView view (*editor);
    pumpMessages (100);

    EXPECT_EQ (view.presets->getSelectedId(), 3);
    EXPECT_EQ (view.presets->getText(), programTable()[2].name);
    EXPECT_EQ (processor.programCalls, 0);
    EXPECT_NEAR (normalised (processor, "volume"), 0.123f, 1e-3f);
}

TEST_F (EditorTest, SelectorKeepsItsItemWhenTheHostChangesProgramUntilReopened)
{
    auto editor = openEditor();
    EditorView view (*editor);
    ASSERT_EQ (view.presets->getSelectedId(), 1);

    processor.setCurrentProgram (3);
    pumpMessages (50);
    EXPECT_EQ (view.presets->getSelectedId(), 1);

    editor.reset();
    editor = openEditor();
    EXPECT_EQ (EditorView (*editor).presets->getSelectedId(), 4);
}

TEST_F (EditorTest, ChoosingAPresetAppliesItsProgramAndTheKnobsFollow)
{
    auto editor = openEditor();
    EditorView view (*editor);
    // Each choice differs from the one before, as a user's would.
    for (int index : { 1, 2, 3, 0 })
    {
        const auto& program = programTable()[(size_t) index];
        SCOPED_TRACE (program.name);
        processor.programCalls = 0;
        view.presets->setSelectedId (index + 1); // what picking from the menu does
        pumpMessages (50);

        EXPECT_EQ (processor.programCalls, 1);
        EXPECT_EQ (processor.lastProgram, index);
        EXPECT_EQ (processor.getCurrentProgram(), index);

        for (const auto& [id, value] : program.values)
        {
            SCOPED_TRACE (id);
            auto* knob = knobFor (view, parameterRow (id));
            ASSERT_NE (knob, nullptr);
            EXPECT_NEAR (knob->slider.getValue(), snapped (processor, id, value), 1e-4 * (1.0 + std::abs (value)));
        }
    }
}

TEST_F (EditorTest, EachKnobDrivesItsOwnParameterAndShowsItsText)
{
    auto editor = openEditor();
    EditorView view (*editor);

    for (const auto& row : parameterTable)
    {
        SCOPED_TRACE (row.caption);
        auto* knob = knobFor (view, row);
        ASSERT_NE (knob, nullptr);
        auto* param = processor.apvts.getParameter (row.id);

        // A position no default sits on, so the change is visible.
        knob->slider.setValue (knob->slider.proportionOfLengthToValue (0.37), juce::sendNotificationSync);
        EXPECT_NEAR (param->getValue(), 0.37f, 0.02f);
        EXPECT_EQ (knob->slider.getTextFromValue (knob->slider.getValue()), param->getCurrentValueAsText());

        // The other way: the host moves the parameter, the knob follows.
        param->setValueNotifyingHost (0.81f);
        pumpMessages (20);
        EXPECT_NEAR (knob->slider.valueToProportionOfLength (knob->slider.getValue()), 0.81, 0.02);
    }
}

TEST_F (EditorTest, DoubleClickReturnsAKnobToItsDefault)
{
    auto editor = openEditor();
    EditorView view (*editor);

    for (const auto& row : parameterTable)
    {
        SCOPED_TRACE (row.caption);
        auto* param = processor.apvts.getParameter (row.id);
        const float defaultValue = param->getDefaultValue();
        param->setValueNotifyingHost (defaultValue < 0.5f ? 0.95f : 0.05f);
        pumpMessages (20);
        ASSERT_GT (std::abs (param->getValue() - defaultValue), 0.3f);

        auto* knob = knobFor (view, row);
        ASSERT_NE (knob, nullptr);
        doubleClick (knob->slider);
        pumpMessages (20);
        EXPECT_NEAR (param->getValue(), defaultValue, 1e-4f);
    }
}

TEST_F (EditorTest, ComputerKeyAPlaysMiddleC72WhileTheKeyboardHasFocus)
{
    auto editor = openEditor();
    EditorView view (*editor);

    ignoreXErrors();
    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessages (200);

    for (int attempt = 0; attempt < 20 && ! view.keyboard->hasKeyboardFocus (false); ++attempt)
    {
        view.keyboard->grabKeyboardFocus();
        pumpMessages (50);
    }
    ASSERT_TRUE (view.keyboard->hasKeyboardFocus (false)) << "no keyboard focus under this display";

    auto* window = editor->getPeer()->getNativeHandle();
    ASSERT_TRUE (sendXKeyEvent (window, 'a', true));
    pumpMessages (150);

    EXPECT_TRUE (processor.keyboardState.isNoteOn (1, 72));
    for (int note = 0; note < 128; ++note)
    {
        if (note != 72)
        {
            ASSERT_FALSE (processor.keyboardState.isNoteOnForChannels (0xffff, note)) << note;
        }
    }

    // The audio path picks the note up from the shared state.
    juce::MidiBuffer midi;
    processor.keyboardState.processNextMidiBuffer (midi, 0, 64, true);
    int noteOns = 0;
    for (const auto meta : midi)
    {
        const auto m = meta.getMessage();
        if (m.isNoteOn())
        {
            ++noteOns;
            EXPECT_EQ (m.getNoteNumber(), 72);
            EXPECT_EQ (m.getChannel(), 1);
        }
    }
    EXPECT_EQ (noteOns, 1);

    ASSERT_TRUE (sendXKeyEvent (window, 'a', false));
    pumpMessages (150);
    EXPECT_FALSE (processor.keyboardState.isNoteOn (1, 72));

    editor->removeFromDesktop();
}

namespace
{
// A note held for ten blocks of 256 and its release, through the whole chain.
Rendered render (StringProcessor& p)
{
    BlockFixture f (p, 48000.0, 256, 2);
    f.noteOn (57, 100, 10);
    f.noteOff (57, 10 * 256);
    return f.render (16 * 256);
}
} // namespace

TEST_F (EditorTest, OpeningAndClosingManyTimesChangesAndLeaksNothing)
{
    processor.setCurrentProgram (1);
    processor.apvts.getParameter ("tone")->setValueNotifyingHost (0.3f);

    std::vector<float> before;
    for (auto* param : processor.getParameters())
        before.push_back (param->getValue());

    // The first editors warm up the framework's caches (fonts, glyphs,
    // singletons), which then stay for the process. After that every cycle
    // must give back all it took, counted on this thread with the messages an
    // editor posts (repaints, attachment updates) delivered before the count
    // closes.
    constexpr int warmUpCycles = 2;
    long netAllocations = 0;
    std::size_t allocations = 0;

    for (int i = 0; i < warmUpCycles + 40; ++i)
    {
        ScopedAllocationCounter counter (ScopedAllocationCounter::Calls::operatorNew);
        {
            auto editor = openEditor();
            (void) editor->createComponentSnapshot (editor->getLocalBounds());
        }
        pumpMessages (10);

        if (i >= warmUpCycles)
        {
            netAllocations += (long) counter.allocations() - (long) counter.deallocations();
            allocations += counter.allocations();
        }
    }

    ASSERT_GT (allocations, 0u); // the counter sees the editor's work
    EXPECT_EQ (netAllocations, 0);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_EQ (processor.getCurrentProgram(), 1);

    const auto params = processor.getParameters();
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (params[i]->getValue(), before[(size_t) i]) << params[i]->getName (32);

    // Same settings, never an editor: the sound must be identical.
    StringProcessor untouched;
    untouched.setCurrentProgram (1);
    untouched.apvts.getParameter ("tone")->setValueNotifyingHost (0.3f);

    const auto a = render (processor);
    const auto b = render (untouched);
    ASSERT_GT (a.peak, 0.01f);
    EXPECT_TRUE (samplesMatch (a.audio, b.audio));
}
