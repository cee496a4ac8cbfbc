#include "PluginSettings.h"

#include "HostedParameters.h"

namespace rezudo
{
int findProgram (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        if (plugin.getProgramName (i) == name)
            return i;

    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        if (plugin.getProgramName (i).equalsIgnoreCase (name))
            return i;

    return -1;
}

juce::String programNames (juce::AudioPluginInstance& plugin)
{
    juce::StringArray names;

    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        names.add ("\"" + plugin.getProgramName (i) + "\"");

    return names.joinIntoString (", ");
}

bool resolveSettings (juce::AudioPluginInstance& plugin, const juce::String& program,
                      const std::vector<std::pair<juce::String, double>>& values, PluginSettings& resolved,
                      juce::String& error)
{
    resolved = {};

    if (program.isNotEmpty())
    {
        resolved.program = findProgram (plugin, program);

        if (resolved.program < 0)
        {
            error = "unknown program \"" + program + "\" (programs: " + programNames (plugin) + ")";
            return false;
        }
    }

    for (const auto& [id, value] : values)
    {
        auto* parameter = findParameter (plugin, id);

        if (parameter == nullptr)
        {
            error = "unknown parameter \"" + id + "\" (parameters: " + knownIds (plugin) + ")";
            return false;
        }

        float normalised = 0.0f;

        if (! naturalToNormalised (*parameter, value, normalised))
        {
            error = "the value " + juce::String (value) + " is outside the range of " + id + " (" +
                    parameter->getText (0.0f, 40) + " to " + parameter->getText (1.0f, 40) +
                    " as the plug-in displays it)";
            return false;
        }

        resolved.parameters.emplace_back (parameter, normalised);
    }

    return true;
}

void listPlugin (juce::AudioPluginInstance& plugin, std::ostream& out)
{
    out << plugin.getName() << "\n\nprograms:\n";

    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        out << "  " << plugin.getProgramName (i) << "\n";

    out << "\nparameters (id, name, current value):\n";

    // A VST3 wrapper adds bypass, program and MIDI controller parameters;
    // when the product's own are there, those are all a user can set.
    const bool isProduct = knownIds (plugin).isNotEmpty();

    for (auto* parameter : plugin.getParameters())
        if (const auto id = idOf (*parameter); id.isNotEmpty() && (! isProduct || productParameterIds().contains (id)))
            out << "  " << id.paddedRight (' ', 10) << parameter->getName (40).paddedRight (' ', 16)
                << parameter->getCurrentValueAsText() << "\n";
}
} // namespace rezudo
