#include "render/MidiInput.h"
#include "RenderTestSupport.h"
#include "support/SmfBuilder.h"

#include <functional>

#include <set>

using namespace vyr::test;

namespace
{
struct Expected
{
    double seconds;
    juce::MidiMessage message;
};

void expectSequence (const juce::MidiMessageSequence& sequence, const std::vector<Expected>& expected)
{
    ASSERT_EQ (sequence.getNumEvents(), (int) expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE ("event " + std::to_string (i));
        const auto& got = sequence.getEventPointer ((int) i)->message;
        EXPECT_NEAR (got.getTimeStamp(), expected[i].seconds, 1.0e-9);
        EXPECT_EQ (got.getDescription(), expected[i].message.getDescription());
    }
}

// A type 1 file, 480 ticks a beat: a tempo track that starts at 100 beats a
// minute (0.6 s a beat) and doubles to 200 after two beats (at 1.2 s), and
// two tracks of notes. The second track never releases its note.
void writeTwoTrackFile (const juce::File& file)
{
    juce::MidiMessageSequence tempo, first, second;
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (600000), 0.0);
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (300000), 960.0);
    tempo.addEvent (juce::MidiMessage::textMetaEvent (1, "a meta event"), 480.0);

    first.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 480.0);
    first.addEvent (juce::MidiMessage::noteOff (1, 60), 1440.0);

    second.addEvent (juce::MidiMessage::controllerEvent (2, 7, 90), 0.0);
    second.addEvent (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 80), 960.0);
    second.addEvent (juce::MidiMessage::pitchWheel (2, 9000), 1920.0);

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (tempo);
    midi.addTrack (first);
    midi.addTrack (second);

    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (midi.writeTo (stream, 1));
}
} // namespace

TEST (MidiInput, AFileIsReadInSecondsInTimeOrderWithHangingNotesReleased)
{
    ScratchFolder scratch;
    writeTwoTrackFile (scratch.file ("song.mid"));

    juce::MidiMessageSequence sequence;
    juce::String error;
    ASSERT_TRUE (rezudo::readMidiFile (scratch.file ("song.mid"), sequence, error)) << error;
    EXPECT_EQ (error, "");

    // Tick 1440 is two beats at 0.6 s and one at 0.3 s; meta events are not
    // played; the note the file leaves sounding ends with its last event.
    expectSequence (sequence, {
                                  { 0.0, juce::MidiMessage::controllerEvent (2, 7, 90) },
                                  { 0.6, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                  { 1.2, juce::MidiMessage::noteOn (2, 64, (juce::uint8) 80) },
                                  { 1.5, juce::MidiMessage::noteOff (1, 60) },
                                  { 1.8, juce::MidiMessage::pitchWheel (2, 9000) },
                                  { 1.8, juce::MidiMessage::noteOff (2, 64) },
                              });
}

TEST (MidiInput, FilesThatCannotBePlayedAreRefusedWithTheReason)
{
    ScratchFolder scratch;
    ASSERT_TRUE (scratch.file ("folder.mid").createDirectory());
    scratch.file ("notes.txt").replaceWithText ("this is not MIDI\n");

    // Only a tempo: a valid file with nothing to play.
    {
        juce::MidiMessageSequence tempo;
        tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (960);
        midi.addTrack (tempo);
        juce::FileOutputStream stream (scratch.file ("tempo.mid"));
        ASSERT_TRUE (midi.writeTo (stream));
    }

    struct Case
    {
        const char* name;
        const char* expected;
    };

    const Case cases[] = {
        { "missing.mid", "cannot find the MIDI file \"" },
        { "folder.mid", "cannot find the MIDI file \"" },
        { "notes.txt", "\" is not a Standard MIDI File" },
        { "tempo.mid", "has no notes to play" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MidiMessageSequence sequence;
        juce::String error;
        EXPECT_FALSE (rezudo::readMidiFile (scratch.file (c.name), sequence, error));
        EXPECT_TRUE (error.contains (c.expected)) << error;
        EXPECT_TRUE (error.contains (scratch.file (c.name).getFullPathName())) << error;
    }
}

// Four notes at most at any moment, each chord's release meeting the next
// chord's start, every note released, and an end the render tests rely on.
TEST (MidiInput, TheDemoPhraseHoldsFourNotesAtMostAndReleasesThemAll)
{
    const auto phrase = rezudo::demoPhrase();
    ASSERT_GT (phrase.getNumEvents(), 0);
    EXPECT_EQ (phrase.getStartTime(), 0.0);
    EXPECT_DOUBLE_EQ (phrase.getEndTime(), 13.2);

    std::set<int> held;
    size_t most = 0;

    for (const auto* event : phrase)
    {
        const auto& m = event->message;
        if (m.isNoteOn())
        {
            EXPECT_TRUE (held.insert (m.getNoteNumber()).second) << "note " << m.getNoteNumber() << " struck twice";
            EXPECT_NE (event->noteOffObject, nullptr);
        }
        else if (m.isNoteOff())
        {
            EXPECT_EQ (held.erase (m.getNoteNumber()), 1u) << "note " << m.getNoteNumber() << " released unheld";
        }
        most = std::max (most, held.size());
    }

    EXPECT_EQ (most, 4u);
    EXPECT_TRUE (held.empty());
}

// A pedal the file leaves down goes up at its last event: before that
// moment's own events, which a format that passes controllers as parameter
// changes plays after them anyway, unless the file presses it at that very
// moment, when it goes up after.
TEST (MidiInput, PedalsLeftDownGoUpAtTheEnd)
{
    struct Case
    {
        const char* what;
        std::function<void (SmfBuilder&)> events;
        std::vector<juce::String> expectedAtTheEnd;
    };

    const Case cases[] = {
        { "held from the start",
          [] (SmfBuilder& f) { f.controller (0, 64, 127).noteOn (0, 60).noteOff (96, 60); },
          { "Controller Hold Pedal (on/off): 0 Channel 1", "Note off C3 Velocity 64 Channel 1" } },
        { "pressed by the last event",
          [] (SmfBuilder& f) { f.noteOn (0, 60).noteOff (96, 60).controller (0, 66, 100); },
          { "Note off C3 Velocity 64 Channel 1", "Controller Sustenuto Pedal (on/off): 100 Channel 1",
            "Controller Sustenuto Pedal (on/off): 0 Channel 1" } },
        { "let go by the file",
          [] (SmfBuilder& f) { f.controller (0, 64, 127).noteOn (0, 60).controller (96, 64, 0); },
          { "Controller Hold Pedal (on/off): 0 Channel 1", "Note off C3 Velocity 0 Channel 1" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SmfBuilder f;
        f.header (0, 1, 96).beginTrack().tempo (500000);
        c.events (f);
        f.endOfTrack().endChunk();

        juce::MidiMessageSequence sequence;
        juce::String error;
        ASSERT_TRUE (rezudo::readMidiData (f.data().data(), f.data().size(), sequence, error)) << error;

        std::vector<juce::String> atTheEnd;
        for (auto* event : sequence)
            if (event->message.getTimeStamp() == sequence.getEndTime())
                atTheEnd.push_back (event->message.getDescription());

        EXPECT_EQ (atTheEnd, c.expectedAtTheEnd);
    }
}
