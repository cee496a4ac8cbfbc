#include "support/BufferMatch.h"
#include "support/PluginTables.h"
#include "support/ProcessorFixture.h"
#include "support/ProcessorSupport.h"

#include <limits>

using namespace vyr::test;

namespace
{
// Records which parameters reported a change to the host, in order.
struct HostListener : juce::AudioProcessorListener
{
    std::vector<int> changedIndices;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        changedIndices.push_back (index);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

// The host indices of a program's parameters, in the order it applies them.
std::vector<int> indicesOf (const ProgramRow& program)
{
    std::vector<int> indices;
    for (const auto& v : program.values)
        indices.push_back (parameterIndex (v.id));
    return indices;
}

// What the program leaves a processor holding, worked out from the test's
// own table: its values where it lists them, `before` elsewhere.
std::map<juce::String, float> expectedAfter (const ProgramRow& program, std::map<juce::String, float> before)
{
    for (const auto& [id, value] : program.values)
        before[id] = value;
    return before;
}

// A chord held and then released, stereo at 48 kHz, long enough for the
// slowest program's attack and for the ensemble's sweep to move.
Rendered renderChord (ProcessorFixture& f)
{
    for (const int note : { 48, 55, 64 })
        f.noteOn (note, 100);
    f.send (juce::MidiMessage::allNotesOff (1), 150 * 480);

    return f.render (200 * 480);
}
} // namespace

TEST (Programs, FourFactoryProgramsWithFixedNames)
{
    StringProcessor p;
    ASSERT_EQ (p.getNumPrograms(), numPrograms());

    for (int i = 0; i < numPrograms(); ++i)
        EXPECT_EQ (p.getProgramName (i), programTable()[(size_t) i].name);

    EXPECT_EQ (p.getProgramName (-1), "");
    EXPECT_EQ (p.getProgramName (numPrograms()), "");

    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getProgramName (0), programTable()[0].name);
}

// Each program writes the values of the table and nothing else, both as the
// audio code reads them and as the host shows them.
TEST (Programs, EachProgramWritesItsValuesAndNothingElse)
{
    for (int program = 0; program < numPrograms(); ++program)
    {
        const auto& row = programTable()[(size_t) program];
        SCOPED_TRACE (row.name);
        StringProcessor p;

        // Start from values no program uses, so untouched ones stand out.
        moveEveryParameterElsewhere (p);
        const auto expected = expectedAfter (row, naturalValues (p));

        p.setCurrentProgram (program);
        EXPECT_EQ (p.getCurrentProgram(), program);

        for (auto* parameter : p.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto id = ranged->getParameterID();
            SCOPED_TRACE (id);
            const float value = p.apvts.getRawParameterValue (id)->load();
            const float wanted = expected.at (id);
            EXPECT_NEAR (value, wanted, 1.0e-3f * std::max (1.0f, std::abs (wanted)));
            // The host sees the same value.
            EXPECT_EQ (ranged->convertFrom0to1 (ranged->getValue()), value);
        }
    }
}

// What a player hears: choosing a program sounds exactly like setting its
// values by hand, and differently from not choosing it.
TEST (Programs, ChoosingAProgramSoundsLikeItsValuesSetByHand)
{
    for (int program = 0; program < numPrograms(); ++program)
    {
        const auto& row = programTable()[(size_t) program];
        SCOPED_TRACE (row.name);
        ProcessorFixture chosen (48000.0, 480, 2), byHand (48000.0, 480, 2), untouched (48000.0, 480, 2);

        // Short envelopes elsewhere, so that the programs which leave the
        // envelope alone are heard within the render, at a level that is
        // clearly heard.
        for (auto* f : { &chosen, &byHand, &untouched })
        {
            moveEveryParameterElsewhere (f->processor);
            setParameter (f->processor, "attack", 0.05f);
            setParameter (f->processor, "release", 0.05f);
            setParameter (f->processor, "volume", 0.0f);
        }

        chosen.processor.setCurrentProgram (program);
        for (const auto& [id, value] : row.values)
            setParameter (byHand.processor, id, value);

        const auto a = renderChord (chosen);
        const auto b = renderChord (byHand);
        const auto c = renderChord (untouched);

        EXPECT_GT (a.peak, 0.05f);
        EXPECT_TRUE (samplesMatch (a.audio, b.audio));
        EXPECT_FALSE (samplesMatch (a.audio, c.audio)) << "the program changed nothing that is heard";
    }
}

TEST (Programs, PresetsAreAppliedInOrderAndReportedToTheHost)
{
    const auto& fastSwirl = programTable()[3];
    StringProcessor p;
    HostListener host;
    p.addListener (&host);

    p.setCurrentProgram (3);
    EXPECT_EQ (host.changedIndices, indicesOf (fastSwirl));

    // Rate 4 Hz is about three quarters of the way along its skewed travel.
    EXPECT_NEAR (p.getParameters()[parameterIndex ("rate")]->getValue(), 0.75f, 0.01f);

    // Choosing the current program again restores it after a knob moved.
    setParameter (p, "tone", 900.0f);
    host.changedIndices.clear();
    p.setCurrentProgram (3);
    EXPECT_EQ (host.changedIndices, indicesOf (fastSwirl));
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("tone")->load(), 7000.0f);

    p.removeListener (&host);
}

// Programs are partial: one that does not list a parameter leaves it where
// the previous one put it, and none moves the drive or the volume.
TEST (Programs, PartialPresetsLeaveEarlierValuesInPlace)
{
    std::map<juce::String, float> defaults;
    for (const auto& row : parameterTable)
        defaults[row.id] = row.defaultValue;

    StringProcessor p;
    p.setCurrentProgram (1);
    p.setCurrentProgram (0);

    const auto expected = expectedAfter (programTable()[0], expectedAfter (programTable()[1], defaults));
    const auto now = naturalValues (p);
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (now.at (id), value, 1.0e-4f * std::max (1.0f, std::abs (value))) << id;
}

TEST (Programs, OutOfRangeIndicesChangeNothing)
{
    StringProcessor p;
    p.setCurrentProgram (2);
    const auto before = naturalValues (p);

    for (int index : { -1, numPrograms(), 1000, std::numeric_limits<int>::min() })
    {
        SCOPED_TRACE (index);
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), 2);
        EXPECT_EQ (naturalValues (p), before);
    }
}

TEST (Programs, ConstructionHoldsProgramZeroWithoutApplyingIt)
{
    StringProcessor p;
    EXPECT_EQ (p.getCurrentProgram(), 0);

    for (const auto& [id, value] : programTable()[0].values)
        EXPECT_NEAR (p.apvts.getRawParameterValue (id)->load(), value, 1.0e-6f * std::abs (value)) << id;
}
