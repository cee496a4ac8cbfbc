/*
 * Turns a bundle on disk into a LoadedPlugin, choosing VST3 or LV2 by the path's extension and
 * reporting each failure as one line in `error` rather than throwing. For LV2 it checks for a
 * manifest and reads the first URI it declares. It then builds the LV2 format with HOME pointed at
 * an empty folder, scans the bundle's parent directory and looks the URI up. Both formats end in
 * `instantiate`. The LoadedPlugin is moved along each step, so the format it already holds stays
 * with the instance it creates.
 */
#include "PluginLoader.h"

#include <cstdlib>
#include <regex>
#include <string>

namespace vyr::hosting
{
namespace
{
// Takes `loaded` by value and returns it, so the format moved in travels back with the new
// instance; when JUCE gives no error text a generic reason is used instead.
LoadedPlugin instantiate (LoadedPlugin loaded, const juce::PluginDescription& type, const juce::File& bundle,
                          double sampleRate, int blockSize)
{
    juce::String error;
    loaded.description = type;
    loaded.instance = loaded.format->createInstanceFromDescription (type, sampleRate, blockSize, error);

    if (loaded.instance == nullptr)
        loaded.error = "could not open the plug-in in \"" + bundle.getFullPathName() +
                       "\": " + (error.isNotEmpty() ? error : juce::String ("it failed to start"));

    return loaded;
}

// Points HOME elsewhere while it lives. JUCE's LV2 hosting scans ~/.lv2 as
// soon as it is created, and lilv keeps the first bundle it meets for a URI,
// so an installed copy would otherwise stand in for the bundle asked for.
class ScopedHome
{
public:
    explicit ScopedHome (const juce::File& home)
    {
        if (const char* current = std::getenv ("HOME"))
        {
            hadHome = true;
            previous = current;
        }
        // Overwrites any existing HOME (last argument 1), so the format's scan sees only the given
        // folder.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    // Restores the earlier value, or unsets HOME if it had none, so the environment ends as it
    // began.
    ~ScopedHome()
    {
        if (hadHome)
            setenv ("HOME", previous.c_str(), 1);
        else
            unsetenv ("HOME");
    }

private:
    bool hadHome = false;
    std::string previous;
};

// The URI of the plug-in a bundle declares in its manifest.
juce::String lv2UriInBundle (const juce::File& bundle)
{
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString().toStdString();
    // Finds only the first `<uri> a lv2:Plugin` in the manifest: for `<urn:x> a lv2:Plugin ;` the
    // capture is `urn:x`; a manifest naming the class any other way yields no match.
    static const std::regex pluginDeclaration (R"(<([^>]+)>\s+a\s+lv2:Plugin\b)");
    std::smatch match;

    if (std::regex_search (manifest, match, pluginDeclaration))
        return juce::String (match[1].str());

    return {};
}

bool isLv2Bundle (const juce::File& bundle, LoadedPlugin& loaded)
{
    if (bundle.getChildFile ("manifest.ttl").existsAsFile())
        return true;

    loaded.error = "\"" + bundle.getFullPathName() + "\" is not an LV2 bundle (it has no manifest.ttl)";
    return false;
}

LoadedPlugin loadLv2 (const juce::File& bundle, const juce::String& uri, double sampleRate, int blockSize)
{
    LoadedPlugin loaded;

    {
        // The format must be created inside this scope, while HOME points at the empty folder,
        // because its scan of ~/.lv2 happens as it is constructed.
        juce::TemporaryFile emptyHome;
        emptyHome.getFile().createDirectory();
        ScopedHome home (emptyHome.getFile());
        loaded.format = std::make_unique<juce::LV2PluginFormat>();
        emptyHome.getFile().deleteRecursively();
    }

    // Scans the folder that holds the bundle, not recursively and not asynchronously, so the
    // bundle is known before the URI is looked up.
    loaded.format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false,
                                          false);

    juce::OwnedArray<juce::PluginDescription> types;
    // For LV2 the identifier passed is the plug-in URI, not a file path.
    loaded.format->findAllTypesForFile (types, uri);

    if (types.isEmpty())
    {
        loaded.error =
            "no plug-in <" + uri + "> could be loaded from the LV2 bundle \"" + bundle.getFullPathName() + "\"";
        return loaded;
    }

    // A system-wide bundle with the same URI is found first and would be
    // played instead; say so rather than play the wrong plug-in.
    if (types[0]->lastFileModTime != bundle.getLastModificationTime())
    {
        // The modification-time comparison above is how a description from another bundle is told
        // apart from the one asked for.
        loaded.error = "another LV2 bundle with the URI <" + uri + "> is installed system-wide and hides \"" +
                       bundle.getFullPathName() + "\"";
        return loaded;
    }

    // Only the first description is instantiated.
    return instantiate (std::move (loaded), *types[0], bundle, sampleRate, blockSize);
}

LoadedPlugin loadFirstLv2 (const juce::File& bundle, double sampleRate, int blockSize)
{
    LoadedPlugin loaded;

    // On failure `isLv2Bundle` has already written the reason into `loaded`.
    if (! isLv2Bundle (bundle, loaded))
        return loaded;

    const auto uri = lv2UriInBundle (bundle);

    if (uri.isEmpty())
    {
        loaded.error = "the LV2 bundle \"" + bundle.getFullPathName() + "\" declares no plug-in";
        return loaded;
    }

    return loadLv2 (bundle, uri, sampleRate, blockSize);
}

LoadedPlugin loadVst3 (const juce::File& bundle, double sampleRate, int blockSize)
{
    LoadedPlugin loaded;
    // VST3 needs no scan: the bundle path itself is handed to the format.
    loaded.format = std::make_unique<juce::VST3PluginFormat>();

    juce::OwnedArray<juce::PluginDescription> types;
    loaded.format->findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        loaded.error = "no VST3 plug-in could be loaded from \"" + bundle.getFullPathName() + "\"";
        return loaded;
    }

    return instantiate (std::move (loaded), *types[0], bundle, sampleRate, blockSize);
}
} // namespace

// Existence is checked first; a .vst3 may be a file or a folder, but a .lv2 must be a folder.
LoadedPlugin loadPlugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    LoadedPlugin loaded;

    if (! bundle.exists())
        loaded.error = "cannot find the plug-in \"" + bundle.getFullPathName() + "\"";
    else if (bundle.hasFileExtension ("vst3"))
        loaded = loadVst3 (bundle, sampleRate, blockSize);
    else if (bundle.hasFileExtension ("lv2") && bundle.isDirectory())
        loaded = loadFirstLv2 (bundle, sampleRate, blockSize);
    else
        loaded.error = "\"" + bundle.getFullPathName() + "\" is neither a .vst3 nor a .lv2 bundle";

    return loaded;
}

// With the URI given, the manifest is not parsed, but a bundle without one is still refused.
LoadedPlugin loadLv2Plugin (const juce::File& bundle, const juce::String& uri, double sampleRate, int blockSize)
{
    LoadedPlugin loaded;

    if (! bundle.isDirectory())
        loaded.error = "cannot find the LV2 bundle \"" + bundle.getFullPathName() + "\"";
    else if (isLv2Bundle (bundle, loaded))
        loaded = loadLv2 (bundle, uri, sampleRate, blockSize);

    return loaded;
}
} // namespace vyr::hosting
