/*
 * Loads a VST3 or LV2 bundle through JUCE's plug-in formats and instantiates it, and separately
 * opens a VST3 shared object by hand to read its factory's vendor entries. Each hosting function
 * fills a HostedBundle step by step and returns early with error set at the first failure. Both
 * hosting functions finish through instantiate, which creates the instance at 48 kHz with
 * 512-sample blocks.
 */
#include "HostedBundles.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

namespace vyr::install
{
namespace
{
// Takes the bundle by value and returns it moved, so the format and description travel with the
// instance; a null instance turns the framework's message into error.
HostedBundle instantiate (HostedBundle hosted)
{
    juce::String error;
    hosted.instance = hosted.format->createInstanceFromDescription (hosted.description, 48000.0, 512, error);

    if (hosted.instance == nullptr)
        hosted.error = "could not instantiate: " + error;

    return hosted;
}
} // namespace

HostedBundle hostVst3 (const juce::File& bundle)
{
    HostedBundle hosted;
    hosted.format = std::make_unique<juce::VST3PluginFormat>();

    juce::OwnedArray<juce::PluginDescription> types;
    hosted.format->findAllTypesForFile (types, bundle.getFullPathName());

    // Zero types and several types both end here, with the count in the message.
    if (types.size() != 1)
    {
        hosted.error = "expected one plug-in in " + bundle.getFullPathName() + ", found " + juce::String (types.size());
        return hosted;
    }

    hosted.description = *types[0];
    return instantiate (std::move (hosted));
}

HostedBundle hostLv2 (const juce::File& bundle, const juce::String& uri)
{
    HostedBundle hosted;
    hosted.format = std::make_unique<juce::LV2PluginFormat>();
    // Scans only the bundle's parent folder, without recursion, so that the URI can then be looked
    // up among that folder's plug-ins.
    hosted.format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false,
                                          false);

    juce::OwnedArray<juce::PluginDescription> types;
    hosted.format->findAllTypesForFile (types, uri);

    if (types.size() != 1)
    {
        hosted.error = "expected one plug-in <" + uri + "> under " + bundle.getParentDirectory().getFullPathName() +
                       ", found " + juce::String (types.size());
        return hosted;
    }

    // Matching modification times are taken to show the description came from this bundle and not
    // from a same-URI plug-in elsewhere in the folder.
    if (types[0]->lastFileModTime != bundle.getLastModificationTime())
    {
        hosted.error = "<" + uri + "> was found in another bundle than " + bundle.getFullPathName();
        return hosted;
    }

    hosted.description = *types[0];
    return instantiate (std::move (hosted));
}

Vst3FactoryInfo readVst3FactoryInfo (const juce::File& bundle)
{
    Vst3FactoryInfo info;
    // Searches Contents recursively, so the architecture folder need not be named; exactly one .so
    // is required.
    const auto modules = bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");

    if (modules.size() != 1)
    {
        info.error = "expected one shared object in " + bundle.getFullPathName().toStdString();
        return info;
    }

    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than on a
    // later call; RTLD_LOCAL keeps the module's symbols from other loaded code.
    void* handle = dlopen (modules[0].getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        info.error = std::string ("dlopen failed: ") + dlerror();
        return info;
    }

    using ModuleEntry = bool (*) (void*);
    using ModuleExit = bool (*)();
    using GetFactory = Steinberg::IPluginFactory* (*) ();

    auto* entry = reinterpret_cast<ModuleEntry> (dlsym (handle, "ModuleEntry"));
    auto* exit = reinterpret_cast<ModuleExit> (dlsym (handle, "ModuleExit"));
    auto* getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));

    if (entry == nullptr || exit == nullptr || getFactory == nullptr)
        info.error = "the module lacks the VST3 entry points";
    else if (! entry (handle))
        info.error = "ModuleEntry failed";
    else
    {
        // The factory is released before ModuleExit runs, and ModuleExit is called only after
        // ModuleEntry succeeded.
        if (auto* factory = getFactory())
        {
            Steinberg::PFactoryInfo factoryInfo;

            if (factory->getFactoryInfo (&factoryInfo) == Steinberg::kResultOk)
            {
                info.vendor = factoryInfo.vendor;
                info.url = factoryInfo.url;
                info.email = factoryInfo.email;
            }
            else
            {
                info.error = "getFactoryInfo failed";
            }

            factory->release();
        }
        else
        {
            info.error = "GetPluginFactory returned nothing";
        }

        exit();
    }

    // Reached on every path after a successful dlopen, so the handle is closed whichever step
    // failed.
    dlclose (handle);
    return info;
}
} // namespace vyr::install
