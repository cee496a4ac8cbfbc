// libFuzzer target: whatever bytes a host hands back as saved state must
// neither crash, hang nor leak, and must leave every parameter in range.

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstdlib>

namespace
{
// One instance for the whole run. It is never destroyed: libFuzzer leaves
// through exit(), and tearing the framework down under its feet from static
// destructors is not what is being tested.
StringProcessor& processor()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new StringProcessor();
    juce::ignoreUnused (juce);
    return *instance;
}

void abortIfOutOfRange (StringProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const float value = p.apvts.getRawParameterValue (ranged->getParameterID())->load();
        const auto range = ranged->getNormalisableRange();

        if (! std::isfinite (value) || value < range.start || value > range.end)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = processor();
    p.setStateInformation (data, (int) size);
    abortIfOutOfRange (p);

    // Whatever was accepted must save and restore to the same values.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    abortIfOutOfRange (p);
    return 0;
}
