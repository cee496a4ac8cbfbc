#include "MidiInput.h"

#include <cmath>
#include <vector>

namespace rezudo
{
namespace
{
// Note-ons that the file never releases are released at its end, so that a
// truncated file still lets the render finish.
void releaseHangingNotes (juce::MidiMessageSequence& sequence)
{
    sequence.updateMatchedPairs();
    const double end = sequence.getEndTime();
    juce::Array<juce::MidiMessage> offs;

    for (auto* event : sequence)
        if (event->message.isNoteOn() && event->noteOffObject == nullptr)
            offs.add (juce::MidiMessage::noteOff (event->message.getChannel(), event->message.getNoteNumber())
                          .withTimeStamp (end));

    for (const auto& off : offs)
        sequence.addEvent (off);

    sequence.updateMatchedPairs();
}
} // namespace

bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& sequence, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "cannot find the MIDI file \"" + file.getFullPathName() + "\"";
        return false;
    }

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
    {
        error = "cannot read the MIDI file \"" + file.getFullPathName() + "\"";
        return false;
    }

    if (! readMidiData (bytes.getData(), bytes.getSize(), sequence, error))
    {
        error = "\"" + file.getFullPathName() + "\" " + error;
        return false;
    }

    return true;
}

bool readMidiData (const void* data, size_t size, juce::MidiMessageSequence& sequence, juce::String& error)
{
    juce::MemoryInputStream stream (data, size, false);
    juce::MidiFile midi;

    if (! midi.readFrom (stream, true))
    {
        error = "is not a Standard MIDI File";
        return false;
    }

    midi.convertTimestampTicksToSeconds();

    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (auto* event : *midi.getTrack (t))
            if (! event->message.isMetaEvent())
                sequence.addEvent (event->message);

    if (sequence.getNumEvents() == 0)
    {
        error = "has no events to play";
        return false;
    }

    releaseHangingNotes (sequence);
    return true;
}

// Close string voicing, four notes a chord, so a chord and the release of
// the one before fit in the eight voices, with a melody-less swell that
// shows the ensemble.
juce::MidiMessageSequence demoPhrase()
{
    struct Chord
    {
        double start, length;
        std::vector<int> notes;
    };

    const Chord chords[] = {
        { 0.0, 2.4, { 45, 57, 60, 64 } }, // A minor
        { 2.4, 2.4, { 41, 57, 60, 65 } }, // F major
        { 4.8, 2.4, { 48, 55, 60, 64 } }, // C major
        { 7.2, 2.4, { 43, 55, 59, 62 } }, // G major
        { 9.6, 3.6, { 45, 57, 60, 64 } }, // A minor, held
    };

    juce::MidiMessageSequence sequence;

    for (const auto& chord : chords)
    {
        for (const int note : chord.notes)
        {
            sequence.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 96).withTimeStamp (chord.start));
            sequence.addEvent (juce::MidiMessage::noteOff (1, note).withTimeStamp (chord.start + chord.length));
        }
    }

    sequence.updateMatchedPairs();
    return sequence;
}

juce::int64 secondsToSamples (double seconds, double sampleRate)
{
    return (juce::int64) std::llround (seconds * sampleRate);
}

MidiBlockFeed::MidiBlockFeed (const juce::MidiMessageSequence& s, double rate) :
    sequence (s), sampleRate (rate), lastEvent (secondsToSamples (s.getEndTime(), rate))
{
}

int MidiBlockFeed::fillBlock (juce::MidiBuffer& midi, juce::int64 position, int numSamples)
{
    midi.clear();

    for (; nextEvent < sequence.getNumEvents(); ++nextEvent)
    {
        const auto& message = sequence.getEventPointer (nextEvent)->message;
        const auto at = secondsToSamples (message.getTimeStamp(), sampleRate);

        if (at >= position + numSamples)
            break;

        midi.addEvent (message, (int) (at - position));
    }

    return numSamples;
}
} // namespace rezudo
