/*
 * Loads the one shared object inside a VST3 bundle's Contents folder, runs its ModuleEntry, and
 * reads vendor, url and email from its plugin factory. It then calls ModuleExit and unloads the
 * object. Each failure leaves those fields empty and sets error instead.
 */
#include "Vst3FactoryInfo.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

namespace vyr::install
{
Vst3FactoryInfo readVst3FactoryInfo (const juce::File& bundle)
{
    Vst3FactoryInfo info;
    const auto modules = bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");

    // Zero matches and several matches both fail, since there is no single module to load.
    if (modules.size() != 1)
    {
        info.error = "expected one shared object in " + bundle.getFullPathName().toStdString();
        return info;
    }

    // RTLD_NOW resolves every symbol at load time, so unresolved references fail here rather than
    // in a later call.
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
        if (auto* factory = getFactory())
        {
            Steinberg::PFactoryInfo factoryInfo;

            if (factory->getFactoryInfo (&factoryInfo) == Steinberg::kResultOk)
            {
                // The fixed char arrays of PFactoryInfo are copied up to their terminating null.
                info.vendor = factoryInfo.vendor;
                info.url = factoryInfo.url;
                info.email = factoryInfo.email;
            }
            else
            {
                info.error = "getFactoryInfo failed";
            }

            // The factory is released before ModuleExit, and ModuleExit runs before dlclose, so no
            // module code is used after shutdown or unmapping.
            factory->release();
        }
        else
        {
            info.error = "GetPluginFactory returned nothing";
        }

        exit();
    }

    dlclose (handle);
    return info;
}
} // namespace vyr::install
