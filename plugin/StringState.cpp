#include "StringState.h"

#include "Params.h"

#include <cmath>

namespace StringState
{
namespace
{
bool isParameterId (const juce::String& id)
{
    using namespace Params::ids;

    for (const auto* known : { octave, ensemble, rate, tone, attack, release, drive, volume })
        if (id == known)
            return true;

    return false;
}

bool isFiniteNumber (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return true;

    return value.isDouble() && std::isfinite (static_cast<double> (value));
}

// The parameter state takes a child's "value" for the parameter named by its
// "id", whatever the child's type. A missing value keeps the parameter as it
// is, a numeric one is clamped into the range; anything else is rejected.
bool parameterValuesAreUsable (const juce::ValueTree& tree)
{
    static const juce::Identifier idProperty ("id"), valueProperty ("value");

    for (const auto& child : tree)
    {
        if (!isParameterId (child.getProperty (idProperty).toString()))
            continue;

        if (child.hasProperty (valueProperty) && !isFiniteNumber (child.getProperty (valueProperty)))
            return false;
    }

    return true;
}
} // namespace

juce::ValueTree read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return {};

    auto tree = juce::ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));

    if (!tree.isValid() || !parameterValuesAreUsable (tree))
        return {};

    return tree;
}
} // namespace StringState
