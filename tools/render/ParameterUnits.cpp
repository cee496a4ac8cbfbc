#include "ParameterUnits.h"

#include "HostedParameters.h"

#include <cmath>
#include <vector>

namespace rezudo
{
namespace
{
// Enough points that a unit shown over a narrow part of a skewed range is
// still met; reading texts costs nothing next to loading the bundle.
constexpr int sweepSteps = 256;

constexpr int textLength = 1024;

// A unit the table does not know, and a bare number, are taken as the
// parameter's natural unit; the reading-back check keeps that honest.
double factorOf (const juce::String& symbol)
{
    const auto* unit = findUnit (symbol);
    return unit != nullptr ? unit->factor : 1.0;
}

double naturalOf (const Amount& q)
{
    return q.number * factorOf (q.unit);
}

// "250 ms", or "250" for a bare number.
juce::String written (double number, const juce::String& unit)
{
    return juce::String (number) + (unit.isEmpty() ? "" : " " + unit);
}

// Whether the parameter's text for a normalised value stands for the natural
// value the user asked for, to within the text's last digit (texts truncate
// or round) and float precision.
bool readsBackAs (const juce::String& text, double natural)
{
    const auto shown = readAmount (text);

    if (! shown.has_value())
        return false;

    const double shownNatural = naturalOf (*shown);
    const double tolerance =
        shown->resolution * factorOf (shown->unit) + 1.0e-6 * juce::jmax (std::abs (natural), std::abs (shownNatural));
    return std::abs (shownNatural - natural) <= tolerance;
}

// Whether a natural value lies inside the range the end texts show, by more
// than their last digit: such a value the parameter must take, and if it
// refuses it, its values are not in the units its texts show.
bool clearlyInsideShownRange (const ShownUnits& shown, double natural)
{
    const auto low = readAmount (shown.lowest), high = readAmount (shown.highest);

    if (! low.has_value() || ! high.has_value())
        return false;

    return natural > naturalOf (*low) + low->resolution * factorOf (low->unit) &&
           natural < naturalOf (*high) - high->resolution * factorOf (high->unit);
}

juce::String unitsMismatch (const juce::String& id, const juce::String& whatHappened)
{
    return "the plug-in's " + id + " does not take values in the units its texts show: " + whatHappened;
}

// "5 ms or as 5 s": the same number in each of the units it could be read in.
juce::String inEachUnit (double number, const juce::StringArray& symbols, const char* joiner)
{
    juce::StringArray readings;

    for (const auto& symbol : symbols)
        readings.add (written (number, symbol));

    return readings.joinIntoString (joiner);
}
} // namespace

juce::String shownText (juce::AudioProcessorParameter& parameter, float normalised)
{
    const auto text = parameter.getText (normalised, textLength);

    if (const auto bare = readAmount (text); bare.has_value() && bare->unit.isEmpty())
        if (const auto product = productText (idOf (parameter), (float) bare->number); product.isNotEmpty())
            return product;

    return text;
}

juce::String ShownUnits::takes() const
{
    juce::StringArray names;

    for (const auto& symbol : symbols)
        names.add (symbol.isEmpty() ? "plain numbers" : symbol);

    const auto last = names[names.size() - 1];
    names.remove (names.size() - 1);
    const auto list = names.isEmpty() ? last : names.joinIntoString (", ") + " or " + last;
    return symbols.contains ("") && symbols.size() == 1 ? list : "values in " + list;
}

std::optional<ShownUnits> shownUnits (juce::AudioProcessorParameter& parameter)
{
    ShownUnits shown;

    for (int i = 0; i <= sweepSteps; ++i)
        if (const auto q = readAmount (shownText (parameter, (float) i / (float) sweepSteps)))
            shown.symbols.addIfNotAlreadyThere (q->unit);

    if (shown.symbols.isEmpty())
        return std::nullopt;

    shown.lowest = shownText (parameter, 0.0f);
    shown.highest = shownText (parameter, 1.0f);
    return shown;
}

bool readValue (juce::AudioProcessorParameter& parameter, const juce::String& id, const Amount& value,
                float& normalised, juce::String& error)
{
    const auto shown = shownUnits (parameter);

    if (! shown.has_value())
    {
        error = id + " shows its value in words (" + shownText (parameter, 0.0f) + " to " +
                shownText (parameter, 1.0f) + "), not as a number --set can write";
        return false;
    }

    juce::StringArray readings;

    if (value.unit.isEmpty())
    {
        readings = shown->symbols;
    }
    else if (findUnit (value.unit) == nullptr)
    {
        // A parameter may show a unit the table does not have, but with no
        // factor for it, a value written in it cannot be converted.
        error = "--set knows no unit \"" + value.unit + "\" (it knows " + knownUnitSymbols() + ")";
        return false;
    }
    else
    {
        for (const auto& symbol : shown->symbols)
            if (symbol.isNotEmpty() && symbol.equalsIgnoreCase (value.unit))
                readings.add (symbol);

        if (readings.isEmpty())
        {
            error = id + " takes " + shown->takes() + " (" + shown->range() + "), not " + value.unit;
            return false;
        }
    }

    std::vector<std::pair<juce::String, float>> fits;

    for (const auto& symbol : readings)
    {
        const double natural = value.number * factorOf (symbol);
        float candidate = 0.0f;

        if (naturalToNormalised (parameter, natural, candidate))
        {
            if (const auto text = shownText (parameter, candidate); ! readsBackAs (text, natural))
            {
                error =
                    unitsMismatch (id, id + "=" + written (value.number, symbol) + " would show as \"" + text + "\"");
                return false;
            }

            fits.emplace_back (symbol, candidate);
        }
        else if (clearlyInsideShownRange (*shown, natural))
        {
            error = unitsMismatch (id, "it refuses " + id + "=" + written (value.number, symbol) +
                                           ", inside its range (" + shown->range() + ")");
            return false;
        }
    }

    if (fits.size() == 1)
    {
        normalised = fits.front().second;
        return true;
    }

    const auto range = " (" + shown->range() + ")";

    if (fits.empty() && readings.size() == 1)
        error = "the value " + written (value.number, readings[0]) + " is outside the range of " + id + range;
    else if (fits.empty())
        error = "the value " + juce::String (value.number) + " is outside the range of " + id + range + " read as " +
                inEachUnit (value.number, readings, " or as ") + "; give it with a unit";
    else
        error = "the value " + juce::String (value.number) + " is inside the range of " + id + range + " both as " +
                inEachUnit (value.number, readings, " and as ") + "; give it with a unit";

    return false;
}
} // namespace rezudo
