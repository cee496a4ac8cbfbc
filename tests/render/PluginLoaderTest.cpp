/*
 * Loads the built VST3 and LV2 bundles through vyr::hosting::loadPlugin and loadLv2Plugin at 48
 * kHz with 512-sample blocks, and checks the name, MIDI input and stereo output of what they host.
 * One test points HOME at a scratch folder holding a copy of the LV2 bundle and checks that the
 * bundle asked for still loads and that HOME is left as it was set. The other tests feed missing
 * files, plain files, empty folders, a manifest without a plug-in and an unknown URI. Each refusal
 * must have a null instance and an error that gives the reason, quotes the full path and stays on
 * one line.
 */
#include "hosting/PluginLoader.h"
#include "RenderTestSupport.h"

#include <cstdlib>

using namespace vyr::test;

namespace
{
// Gives "(unset)" when HOME is absent, so the result can always be compared and passed back to
// setenv as text.
juce::String homeNow()
{
    const char* home = std::getenv ("HOME");
    return home != nullptr ? juce::String (home) : juce::String ("(unset)");
}
} // namespace

TEST (PluginLoader, BothFormatsOfTheBuiltBundleLoad)
{
    struct Case
    {
        juce::File bundle;
        const char* format;
    };

    for (const auto& c : { Case { builtVst3(), "VST3" }, Case { builtLv2(), "LV2" } })
    {
        SCOPED_TRACE (c.format);
        const auto loaded = vyr::hosting::loadPlugin (c.bundle, 48000.0, 512);
        // ASSERT inside the loop ends the whole test, so a VST3 failure also skips the LV2 case;
        // the loader's error is printed with it.
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
        EXPECT_EQ (loaded.error, "");
        EXPECT_EQ (loaded.format->getName(), c.format);
        EXPECT_EQ (loaded.instance->getName(), "VYR REZUDO");
        EXPECT_TRUE (loaded.instance->acceptsMidi());
        EXPECT_EQ (loaded.instance->getTotalNumOutputChannels(), 2);
    }
}

// A user's own ~/.lv2 may hold another build of the same plug-in. LV2
// hosting keeps the first bundle it finds for a URI, so without care that
// copy would be played, or the one asked for refused as hidden by it.
TEST (PluginLoader, AnLv2CopyInTheUsersFolderDoesNotStandInForTheBundleAskedFor)
{
    ScratchFolder home;
    // The copy gets the built bundle's own folder name, inside the scratch home's .lv2 folder.
    const auto installed = home.file (".lv2").getChildFile (builtLv2().getFileName());
    ASSERT_TRUE (builtLv2().copyDirectoryTo (installed));
    // A differing modification time shows the copy is a separate bundle and not the built one
    // itself.
    ASSERT_NE (installed.getLastModificationTime(), builtLv2().getLastModificationTime());

    const auto previousHome = homeNow();
    // Saved first so it can be restored; the checks before this point are ASSERTs, so a failure
    // there returns before HOME is changed.
    setenv ("HOME", home.path().getFullPathName().toRawUTF8(), 1);

    const auto loaded = vyr::hosting::loadPlugin (builtLv2(), 48000.0, 512);
    EXPECT_NE (loaded.instance, nullptr) << loaded.error;
    // The loader must leave HOME as it found it on entry, which here is the scratch path.
    EXPECT_EQ (homeNow(), home.path().getFullPathName()) << "HOME was not put back";

    // Only EXPECTs come after the change, so this restore is reached even when they fail.
    setenv ("HOME", previousHome.toRawUTF8(), 1);
}

TEST (PluginLoader, WhatIsNotAPluginIsRefusedWithTheReason)
{
    ScratchFolder scratch;
    // Plain files, some named like bundles, and empty folders each hit a different refusal in the
    // loader.
    scratch.file ("notes.txt").replaceWithText ("not a plug-in");
    scratch.file ("file.vst3").replaceWithText ("not a bundle");
    scratch.file ("file.lv2").replaceWithText ("not a bundle");
    ASSERT_TRUE (scratch.file ("empty.vst3").createDirectory());
    ASSERT_TRUE (scratch.file ("empty.lv2").createDirectory());

    // A manifest that declares something other than a plug-in.
    const auto noPlugin = scratch.file ("no-plugin.lv2");
    ASSERT_TRUE (noPlugin.createDirectory());
    noPlugin.getChildFile ("manifest.ttl")
        .replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                          "<urn:vyr:test:ui> a lv2:UI .\n");

    struct Case
    {
        juce::String name;
        const char* expected;
    };

    // The "missing" names are never created, so they take the cannot-find path.
    const Case cases[] = {
        { "missing.vst3", "cannot find the plug-in" },
        { "missing.lv2", "cannot find the plug-in" },
        { "notes.txt", "is neither a .vst3 nor a .lv2 bundle" },
        { "file.lv2", "is neither a .vst3 nor a .lv2 bundle" },
        { "file.vst3", "no VST3 plug-in could be loaded from" },
        { "empty.vst3", "no VST3 plug-in could be loaded from" },
        { "empty.lv2", "is not an LV2 bundle (it has no manifest.ttl)" },
        { "no-plugin.lv2", "declares no plug-in" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toStdString());
        const auto bundle = scratch.file (c.name);
        const auto loaded = vyr::hosting::loadPlugin (bundle, 48000.0, 512);

        EXPECT_EQ (loaded.instance, nullptr);
        EXPECT_TRUE (loaded.error.contains (c.expected)) << loaded.error;
        EXPECT_TRUE (loaded.error.contains ("\"" + bundle.getFullPathName() + "\"")) << loaded.error;
        EXPECT_EQ (loaded.error.indexOfChar ('\n'), -1) << loaded.error;
    }
}

// A bundle may hold many LV2 plug-ins (a maker's whole collection), so one
// can be asked for by its URI; a URI the bundle does not hold is refused.
TEST (PluginLoader, AnLv2PluginLoadsByItsUri)
{
    const auto loaded = vyr::hosting::loadLv2Plugin (builtLv2(), "https://vyr.audio/plugins/rezudo", 48000.0, 512);
    // The result converts to bool, and it is true when the load succeeded.
    ASSERT_TRUE (loaded) << loaded.error;
    EXPECT_EQ (loaded.instance->getName(), "VYR REZUDO");
    EXPECT_EQ (loaded.description.fileOrIdentifier, "https://vyr.audio/plugins/rezudo");

    ScratchFolder scratch;
    ASSERT_TRUE (scratch.file ("empty.lv2").createDirectory());

    struct Case
    {
        juce::File bundle;
        juce::String uri;
        const char* expected;
    };

    // Three refusals: an unknown URI in a real bundle, a folder that does not exist, and a folder
    // with no manifest.
    const Case cases[] = {
        { builtLv2(), "https://vyr.audio/plugins/none-such", "no plug-in <https://vyr.audio/plugins/none-such>" },
        { scratch.file ("missing.lv2"), "https://vyr.audio/plugins/rezudo", "cannot find the LV2 bundle" },
        { scratch.file ("empty.lv2"), "https://vyr.audio/plugins/rezudo", "has no manifest.ttl" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.uri + " in " + c.bundle.getFullPathName());
        const auto refused = vyr::hosting::loadLv2Plugin (c.bundle, c.uri, 48000.0, 512);
        EXPECT_FALSE (refused);
        EXPECT_TRUE (refused.error.contains (c.expected)) << refused.error;
        EXPECT_TRUE (refused.error.contains ("\"" + c.bundle.getFullPathName() + "\"")) << refused.error;
    }
}
