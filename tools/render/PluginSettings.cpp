/*
 * Turns a user's program name and id=value pairs into a PluginSettings for a hosted plug-in, and
 * prints what the plug-in offers. resolveSettings looks up the program through findProgram and
 * each parameter by id, then converts each value with readValue. The first mistake stops it with
 * one line in error; on false, resolved may already hold the parameters checked before that
 * mistake. listPlugin prints the ids a user gives to --set, each with its current text and range.
 */
#include "PluginSettings.h"

#include "HostedParameters.h"
#include "ParameterUnits.h"

namespace rezudo
{
int findProgram (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    // An exact match wins even over an earlier program that differs only in case: with programs
    // "pad" and "Pad", the name "Pad" gives 1, not 0.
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
                      const std::vector<std::pair<juce::String, Amount>>& values, PluginSettings& resolved,
                      juce::String& error)
{
    // Cleared first, so a reused PluginSettings keeps no program or values from an earlier call.
    resolved = {};

    if (program.isNotEmpty())
    {
        // findProgram's -1 for no match is the same -1 that PluginSettings reads as keeping the
        // current program, so it is tested here before anything else is resolved.
        resolved.program = findProgram (plugin, program);

        if (resolved.program < 0)
        {
            error = "unknown program \"" + program + "\" (programs: " + programNames (plugin) + ")";
            return false;
        }
    }

    // Pairs are checked in the order given, and a repeated id adds a second entry after the first.
    for (const auto& [id, value] : values)
    {
        auto* parameter = findParameter (plugin, id);

        if (parameter == nullptr)
        {
            error = "unknown parameter \"" + id + "\" (parameters: " + knownIds (plugin) + ")";
            return false;
        }

        float normalised = 0.0f;

        // readValue writes its own message naming the parameter, so the error is passed on
        // unchanged.
        if (! readValue (*parameter, id, value, normalised, error))
            return false;

        resolved.parameters.emplace_back (parameter, normalised);
    }

    return true;
}

void listPlugin (juce::AudioPluginInstance& plugin, std::ostream& out)
{
    out << plugin.getName() << "\n\nprograms:\n";

    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        out << "  " << plugin.getProgramName (i) << "\n";

    out << "\nparameters (id, name, current value, range):\n";

    // A VST3 wrapper adds bypass, program and MIDI controller parameters;
    // when the product's own are there, those are all a user can set.
    const bool isProduct = knownIds (plugin).isNotEmpty();

    // Without the product's ids, every parameter that has an id is listed.
    for (auto* parameter : plugin.getParameters())
        if (const auto id = idOf (*parameter); id.isNotEmpty() && (! isProduct || productParameterIds().contains (id)))
        {
            const auto shown = shownUnits (*parameter);
            out << "  " << id.paddedRight (' ', 10) << parameter->getName (40).paddedRight (' ', 16)
                << shownText (*parameter, parameter->getValue()).paddedRight (' ', 12)
                << (shown.has_value() ? shown->range() : juce::String()) << "\n";
        }

    out << "\n--set ID=VALUE takes a value in the units shown, with or without the unit; a number\n"
           "without one is read in the unit that puts it inside the parameter's range.\n";
}
} // namespace rezudo
