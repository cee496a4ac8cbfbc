#include "plugin/PluginProcessor.h"
#include "support/ProcessorSupport.h"

#include <algorithm>

using namespace vyr::test;

namespace
{
juce::MemoryBlock blobOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    tree.writeToStream (out);
    out.flush();
    return block;
}

// Raw bytes in the tree stream format, for blobs no tree would write.
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (int v : values)
        block.append (&v, 1);
    return block;
}

juce::MemoryBlock deeplyNested (int depth)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < depth; ++i)
    {
        out.writeString ("N");
        out.writeCompressedInt (0); // no properties
        out.writeCompressedInt (1); // one child
    }
    out.writeString ("N");
    out.writeCompressedInt (0);
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

juce::ValueTree paramTree (const juce::String& type, std::initializer_list<std::pair<const char*, juce::var>> values)
{
    juce::ValueTree tree (type);
    for (auto& [id, value] : values)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

juce::ValueTree childWithId (const juce::var& id)
{
    juce::ValueTree tree ("PARAMETERS");
    juce::ValueTree child ("PARAM");
    child.setProperty ("id", id, nullptr);
    child.setProperty ("value", 0.5, nullptr);
    tree.appendChild (child, nullptr);
    return tree;
}

} // namespace

TEST (State, RoundTripReproducesEveryValueAndLeavesTheProgramAlone)
{
    StringProcessor source, target;
    moveEveryParameterElsewhere (source);
    target.setCurrentProgram (2);

    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    target.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (naturalValues (target), naturalValues (source));
    EXPECT_EQ (target.getCurrentProgram(), 2);

    // And from a fresh instance back again: the defaults come home exactly.
    StringProcessor fresh;
    fresh.getStateInformation (blob);
    target.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (naturalValues (target), naturalValues (fresh));
}

TEST (State, SavingReplacesTheBlockInsteadOfAppending)
{
    StringProcessor p;
    juce::MemoryBlock first, second;
    second.append ("stale bytes that must go", 24);

    p.getStateInformation (first);
    p.getStateInformation (second);
    EXPECT_EQ (first, second);

    p.getStateInformation (second);
    EXPECT_EQ (first, second);
}

TEST (State, BlobIsTheParameterTreeInNaturalUnitsWithoutProgram)
{
    StringProcessor p;
    p.setCurrentProgram (1);

    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    const auto tree = juce::ValueTree::readFromData (blob.getData(), blob.getSize());

    EXPECT_EQ (tree.getType().toString(), "PARAMETERS");
    EXPECT_EQ (tree.getNumProperties(), 0);
    ASSERT_EQ (tree.getNumChildren(), numParameters);

    // The children come sorted by id, whatever order the host lists them in.
    std::vector<juce::String> sortedIds;
    for (const auto& row : parameterTable)
        sortedIds.push_back (row.id);
    std::sort (sortedIds.begin(), sortedIds.end());

    for (int i = 0; i < numParameters; ++i)
    {
        const auto child = tree.getChild (i);
        EXPECT_EQ (child.getType().toString(), "PARAM");
        EXPECT_EQ (child.getNumProperties(), 2);
        EXPECT_EQ (child.getPropertyName (0).toString(), "id");
        EXPECT_EQ (child.getPropertyName (1).toString(), "value");
        EXPECT_EQ (child.getProperty ("id").toString(), sortedIds[(size_t) i]);
        EXPECT_EQ (child.getNumChildren(), 0);
    }

    // Natural values: those of the program, and the default for what it leaves alone.
    for (const auto& [id, value] : programTable()[1].values)
        EXPECT_NEAR ((double) tree.getChildWithProperty ("id", id).getProperty ("value"), value, 1.0e-4 * value) << id;
    EXPECT_NEAR ((double) tree.getChildWithProperty ("id", "volume").getProperty ("value"),
                 parameterRow ("volume").defaultValue, 1.0e-4);
}

TEST (State, BlobsThatAreNotAUsableStateChangeNothing)
{
    StringProcessor reference;
    juce::MemoryBlock valid;
    reference.getStateInformation (valid);

    juce::Random random (99);
    juce::MemoryBlock noise (4096);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        int sizeOverride; // used instead of the block's size when not 0
    };

    const Case cases[] = {
        { "zero bytes", juce::MemoryBlock(), 0 },
        { "a negative size", valid, -5 },
        { "a huge negative size", valid, std::numeric_limits<int>::min() },
        { "an empty type name", juce::MemoryBlock ("\0\0\0\0", 4), 0 },
        // Counts that make a trusting reader loop for seconds or allocate
        // gigabytes.
        { "two billion properties", bytes ({ 'T', 0, 4, 0xff, 0xff, 0xff, 0x7f }), 0 },
        { "two billion children", bytes ({ 'T', 0, 0, 4, 0xff, 0xff, 0xff, 0x7f }), 0 },
        { "a 2 GB binary property", bytes ({ 'T', 0, 1, 'p', 0, 4, 0xff, 0xff, 0xff, 0x7f, 8, 1, 2, 0 }), 0 },
        { "a two-billion-element array", bytes ({ 'T', 0, 1, 'p', 0, 6, 7, 4, 0xff, 0xff, 0xff, 0x7f, 0 }), 0 },
        { "nesting 100000 deep", deeplyNested (100000), 0 },
        { "a cut-off property name", bytes ({ 'T', 0, 1, 'p', 'q' }), 0 },
        { "NaN value", blobOf (paramTree ("PARAMETERS", { { "tone", nan } })), 0 },
        { "infinite value", blobOf (paramTree ("PARAMETERS", { { "volume", inf }, { "drive", 0.5 } })), 0 },
        { "text value", blobOf (paramTree ("PARAMETERS", { { "attack", "slow" } })), 0 },
        { "array value", blobOf (paramTree ("PARAMETERS", { { "rate", juce::Array<juce::var> { 1, 2 } } })), 0 },
        // Restoring reads every child's id as text; a NaN number there is
        // undefined behaviour in the framework's number formatting.
        { "NaN id", blobOf (childWithId (nan)), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StringProcessor p;
        moveEveryParameterElsewhere (p);
        p.setCurrentProgram (3);
        const auto before = naturalValues (p);

        const int size = c.sizeOverride != 0 ? c.sizeOverride : (int) c.bytes.getSize();
        p.setStateInformation (c.bytes.getData(), size);

        EXPECT_EQ (naturalValues (p), before);
        EXPECT_EQ (p.getCurrentProgram(), 3);
        EXPECT_TRUE (parametersInRange (p));
    }

    StringProcessor p;
    const auto before = naturalValues (p);
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (naturalValues (p), before);
}

TEST (State, RandomBytesNeverLeaveAParameterOutOfRange)
{
    // The tree format is lenient enough that some random bytes read as a
    // complete tree of an unknown type; those are accepted like any other
    // tree. Either way nothing crashes and every parameter stays in range.
    juce::Random random (99);

    for (int trial = 0; trial < 200; ++trial)
    {
        SCOPED_TRACE (trial);
        juce::MemoryBlock noise ((size_t) random.nextInt ({ 1, 2048 }));
        random.fillBitsRandomly (noise.getData(), noise.getSize());

        StringProcessor p;
        moveEveryParameterElsewhere (p);
        p.setStateInformation (noise.getData(), (int) noise.getSize());
        EXPECT_TRUE (parametersInRange (p));
    }
}

TEST (State, UsableTreesAreAcceptedAndClampedIntoRange)
{
    StringProcessor p;
    moveEveryParameterElsewhere (p);

    // Out-of-range numbers are clamped; parameters the tree leaves out return
    // to their defaults (the parameter state's own rule).
    const auto blob =
        blobOf (paramTree ("PARAMETERS", { { "tone", 99999.0 }, { "volume", -1000 }, { "octave", true } }));
    p.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (p.apvts.getRawParameterValue ("tone")->load(), parameterRow ("tone").max);
    EXPECT_EQ (p.apvts.getRawParameterValue ("volume")->load(), parameterRow ("volume").min);
    EXPECT_EQ (p.apvts.getRawParameterValue ("octave")->load(), parameterRow ("octave").max);
    for (const auto& row : parameterTable)
    {
        // gtest's EXPECT_ macros are an if-else of their own, so the braces
        // keep the condition's if from taking their else.
        if (! juce::StringArray { "tone", "volume", "octave" }.contains (row.id))
        {
            EXPECT_NEAR (p.apvts.getRawParameterValue (row.id)->load(), row.defaultValue,
                         1.0e-4f * std::max (1.0f, std::abs (row.defaultValue)))
                << row.id;
        }
    }
    EXPECT_TRUE (parametersInRange (p));
}

TEST (State, ATreeOfAnotherTypeIsAcceptedAndSavedAsSuch)
{
    StringProcessor p;
    const auto blob = blobOf (juce::ValueTree ("SOMETHING_ELSE"));
    p.setStateInformation (blob.getData(), (int) blob.getSize());

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    const auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    EXPECT_EQ (tree.getType().toString(), "SOMETHING_ELSE");
    EXPECT_EQ (tree.getNumChildren(), numParameters); // the parameters re-attach to it
}

TEST (State, TruncatedBlobsChangeNothing)
{
    StringProcessor source;
    moveEveryParameterElsewhere (source);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    for (size_t length = 0; length < blob.getSize(); ++length)
    {
        SCOPED_TRACE (length);
        StringProcessor p;
        const auto before = naturalValues (p);
        p.setStateInformation (blob.getData(), (int) length);
        EXPECT_TRUE (parametersInRange (p));

        // A cut-short state would read zeros for the missing bytes.
        ASSERT_EQ (naturalValues (p), before);
    }
}
