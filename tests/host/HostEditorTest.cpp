#include "HostedPlugin.h"

#include <dlfcn.h>

using vyr::test::loadBuiltPlugin;

namespace
{
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// A DAW installs its own forgiving X error handler; the framework only does so
// in stand-alone apps. Without a window manager some window-property requests
// name atoms that do not exist, which Xlib's default handler turns into an
// exit, so this test plays the DAW's part.
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}
} // namespace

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
