#include "StringState.h"

#include "Params.h"
#include "TreeStreamCheck.h"

#include <cmath>
#include <cstring>

namespace StringState
{
namespace
{
bool isParameterId (const juce::String& id)
{
    for (const auto& parameter : Params::parameters)
        if (id == parameter.id)
            return true;

    return false;
}

bool isFiniteNumber (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return true;

    return value.isDouble() && std::isfinite (static_cast<double> (value));
}

// Restoring turns every child's "id" into text to look the parameter up, and
// the framework's number-to-text conversion is undefined for NaN. No saved
// state has a numeric id, let alone a NaN one.
bool idCanBeReadAsText (const juce::var& id)
{
    return ! id.isDouble() || ! std::isnan (static_cast<double> (id));
}

// The parameter state takes a child's "value" for the parameter named by its
// "id", whatever the child's type. A missing value keeps the parameter as it
// is, a numeric one is clamped into the range; anything else is rejected.
bool parameterValuesAreUsable (const juce::ValueTree& tree)
{
    static const juce::Identifier idProperty ("id"), valueProperty ("value");

    for (const auto& child : tree)
    {
        const auto& id = child.getProperty (idProperty);

        if (! idCanBeReadAsText (id))
            return false;

        if (! isParameterId (id.toString()))
            continue;

        if (child.hasProperty (valueProperty) && ! isFiniteNumber (child.getProperty (valueProperty)))
            return false;
    }

    return true;
}

// The tree reader is lenient: bytes that run out mid-way still give a tree,
// with whatever was read so far and zeros for the rest, so a truncated state
// would silently set parameters to values that were never saved. A complete
// tree writes back to exactly the bytes it was read from; anything else was
// cut short or was never written by a value tree.
bool treeAccountsForItsBytes (const juce::ValueTree& tree, const void* data, size_t size)
{
    juce::MemoryOutputStream rewritten;
    tree.writeToStream (rewritten);

    return rewritten.getDataSize() <= size && std::memcmp (rewritten.getData(), data, rewritten.getDataSize()) == 0;
}
} // namespace

juce::ValueTree read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return {};

    const auto size = static_cast<size_t> (sizeInBytes);

    if (! TreeStreamCheck::holdsCompleteTree (data, size))
        return {};

    auto tree = juce::ValueTree::readFromData (data, size);

    if (! tree.isValid() || ! treeAccountsForItsBytes (tree, data, size) || ! parameterValuesAreUsable (tree))
        return {};

    return tree;
}
} // namespace StringState
