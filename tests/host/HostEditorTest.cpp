#include "HostedPlugin.h"

#include "support/WindowSupport.h"

using namespace vyr::test;

TEST (HostEditor, ReportsAnEditorAndOpensItAtItsFixedSize)
{
    auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (instance->hasEditor());

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 720);
        EXPECT_EQ (editor->getHeight(), 400);
        editor.reset();
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }
}

TEST (HostEditor, PlugInViewRefusesToBeResized)
{
    ignoreXErrors();

    auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> window (instance->createEditorIfNeeded());
    ASSERT_NE (window, nullptr);

    // On screen, so the plug-in's view is attached and embedded as in a DAW.
    window->addToDesktop (0);
    window->setVisible (true);
    pumpMessages (300);

    ASSERT_EQ (window->getNumChildComponents(), 1);
    auto* embedded = window->getChildComponent (0);
    EXPECT_EQ (embedded->getBounds(), juce::Rectangle<int> (0, 0, 720, 400));

    // The host asks for a bigger window. A resizable view would take the new
    // size; this one answers with its own fixed size and the embedded plug-in
    // keeps it.
    window->setSize (900, 600);
    pumpMessages (200);
    EXPECT_EQ (embedded->getBounds(), juce::Rectangle<int> (0, 0, 720, 400));

    window->setSize (300, 200);
    pumpMessages (200);
    EXPECT_EQ (embedded->getBounds(), juce::Rectangle<int> (0, 0, 720, 400));

    window->removeFromDesktop();
    window.reset();
    pumpMessages (50);
}
