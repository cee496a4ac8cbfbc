/*
 * Checks the built VST3 from a host's side: the scan's description, the factory's class info read
 * straight from the module's exported factory, an instance's MIDI flags, tail, parameter names and
 * default texts, and which output layouts it accepts. Each test loads its own instance through the
 * helpers in HostedPlugin.h, so no state carries from one test to the next.
 */
#include "HostedPlugin.h"

#include "support/PluginTables.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

using namespace vyr::test;

TEST (HostIdentity, ScanShowsNameVendorVersionCategoryAndInstrument)
{
    auto types = scanBuiltBundle();
    // Exactly one type is required; the dereference of the first entry below relies on it.
    ASSERT_EQ (types.size(), 1);
    const auto& d = *types[0];

    EXPECT_EQ (d.name, "VYR REZUDO");
    EXPECT_EQ (d.manufacturerName, "VYR Audio");
    EXPECT_EQ (d.version, "0.1.0");
    EXPECT_EQ (d.category, "Instrument|Synth");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_TRUE (d.isInstrument);
    // No input channels and two outputs is the instrument's default layout, as the scan reports
    // it.
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (HostIdentity, ClassIdentifierIsDerivedFromTheTwoCodes)
{
    // Keep an instance alive so the module is loaded and initialised by the
    // host code; dlopen then hands back the same module.
    auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    // Only the x86_64 Linux binary inside the bundle is looked up, named after the bundle itself.
    const auto binary = builtBundle()
                            .getChildFile ("Contents/x86_64-linux")
                            .getChildFile (builtBundle().getFileNameWithoutExtension() + ".so");
    // The instance above already holds the module, so dlopen returns the same loaded module, and
    // the dlclose at the end drops only this extra reference.
    void* module = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();

    using GetFactory = Steinberg::IPluginFactory* (*) ();
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo factoryInfo;
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), Steinberg::kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "VYR Audio");

    // Compared byte for byte with memcmp over all 16 bytes of the class identifier.
    const unsigned char expected[16] = { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB,
                                         'V',  'y',  'r',  'v',  'V',  'y',  't',  '1' };
    bool foundComponent = false;

    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo info;
        ASSERT_EQ (factory->getClassInfo (i, &info), Steinberg::kResultOk);

        // Only classes in the component category are checked; every other class the factory lists
        // is skipped.
        if (std::string (info.category) == "Audio Module Class")
        {
            foundComponent = true;
            EXPECT_STREQ (info.name, "VYR REZUDO");
            EXPECT_EQ (std::memcmp (info.cid, expected, 16), 0);
        }
    }

    // Fails if no component class was listed, so the loop cannot pass without checking anything.
    EXPECT_TRUE (foundComponent);
    factory->release();
    dlclose (module);
}

TEST (HostIdentity, InstanceReportsMidiAndTheEightParametersWithTheirTexts)
{
    auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "VYR REZUDO");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 8.0);

    const auto& parameters = instance->getParameters();
    // The wrapper appends its own parameters (bypass, MIDI controllers)
    // after the plug-in's eight.
    ASSERT_GE (parameters.size(), numParameters + 1);

    for (int i = 0; i < numParameters; ++i)
    {
        SCOPED_TRACE (parameterTable[i].name);
        EXPECT_EQ (parameters[i]->getName (100), parameterTable[i].name);
        EXPECT_EQ (parameters[i]->getCurrentValueAsText(), parameterTable[i].defaultText);
    }

    EXPECT_EQ (parameters[numParameters]->getName (100), "Bypass");

    // Moving a parameter through the host shows the plug-in's own text.
    auto& attack = hostedParameter (*instance, parameterIndex ("attack"));
    // A normalised 1.0 is the top of the attack range, which the plug-in shows as three seconds.
    attack.setValueNotifyingHost (1.0f);
    EXPECT_EQ (attack.getCurrentValueAsText(), "3.00 s");
}

TEST (HostIdentity, StereoAndMonoOutputsCanBeSetButNotSurround)
{
    auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getBusCount (true), 0);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);

    for (const auto& set : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() })
    {
        SCOPED_TRACE (set.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        EXPECT_TRUE (instance->setBusesLayout (layout));
        EXPECT_EQ (instance->getMainBusNumOutputChannels(), set.size());
    }

    juce::AudioProcessor::BusesLayout surround;
    surround.outputBuses.add (juce::AudioChannelSet::create5point1());
    // The loop left the layout at stereo, so a refused surround request must leave two output
    // channels.
    EXPECT_FALSE (instance->setBusesLayout (surround));
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);
}
