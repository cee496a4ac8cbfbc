#include "MidiInput.h"

#include "StandardMidiFile.h"

#include <algorithm>
#include <vector>

namespace rezudo
{
namespace
{
// Every byte of a file worth playing fits this many times over.
constexpr size_t maxFileSize = 200 * 1024 * 1024;

// Notes and pedals that the file leaves held are let go at its end, so a
// truncated file still ends instead of droning to the render's limit. The
// pedals go up before the end's own events: a format that passes
// controllers as parameter changes plays them first in their block.
void releaseWhatIsHeld (juce::MidiMessageSequence& sequence)
{
    sequence.updateMatchedPairs();
    const double end = sequence.getEndTime();
    juce::MidiMessageSequence released;

    for (auto* event : sequence)
        if (event->message.getTimeStamp() < end)
            released.addEvent (event->message);

    // The sustain and sostenuto pedals, as the file leaves them per channel;
    // one pressed by the file's very last events goes up after them.
    juce::Array<juce::MidiMessage> afterTheEnd;

    for (const int pedal : { 64, 66 })
    {
        bool down[17] = {}, pressedAtTheEnd[17] = {};

        for (auto* event : sequence)
        {
            if (const auto& m = event->message; m.isController() && m.getControllerNumber() == pedal)
            {
                down[m.getChannel()] = m.getControllerValue() >= 64;
                pressedAtTheEnd[m.getChannel()] = down[m.getChannel()] && m.getTimeStamp() >= end;
            }
        }

        for (int channel = 1; channel <= 16; ++channel)
        {
            const auto up = juce::MidiMessage::controllerEvent (channel, pedal, 0).withTimeStamp (end);

            if (pressedAtTheEnd[channel])
                afterTheEnd.add (up);
            else if (down[channel])
                released.addEvent (up);
        }
    }

    for (auto* event : sequence)
        if (event->message.getTimeStamp() >= end)
            released.addEvent (event->message);

    for (const auto& up : afterTheEnd)
        released.addEvent (up);

    for (auto* event : sequence)
        if (event->message.isNoteOn() && event->noteOffObject == nullptr)
            released.addEvent (juce::MidiMessage::noteOff (event->message.getChannel(), event->message.getNoteNumber())
                                   .withTimeStamp (end));

    released.updateMatchedPairs();
    sequence.swapWith (released);
}

// A track's events as the framework's own file reader orders them: in time,
// a note-off before a note-on of the same tick, with a note-off added before
// a note that starts again while it still sounds.
juce::MidiMessageSequence orderedTrack (std::vector<juce::MidiMessage> events)
{
    std::stable_sort (events.begin(), events.end(),
                      [] (const juce::MidiMessage& a, const juce::MidiMessage& b)
                      {
                          if (a.getTimeStamp() != b.getTimeStamp())
                              return a.getTimeStamp() < b.getTimeStamp();

                          return a.isNoteOff() && b.isNoteOn();
                      });

    juce::MidiMessageSequence track;

    for (auto& event : events)
        track.addEvent (std::move (event));

    track.updateMatchedPairs();
    return track;
}

// The file's tracks timed in seconds. In musical time the framework's own
// conversion walks the tempo map, so a file plays exactly as it always has.
juce::MidiFile timedInSeconds (StandardMidiFile& file)
{
    juce::MidiFile timed;

    for (auto& events : file.tracks)
    {
        auto track = orderedTrack (std::move (events));

        if (file.ticksPerQuarterNote == 0)
            for (auto* event : track)
                event->message.setTimeStamp (event->message.getTimeStamp() / file.smpteTicksPerSecond);

        timed.addTrack (track);
    }

    if (file.ticksPerQuarterNote > 0)
    {
        timed.setTicksPerQuarterNote (file.ticksPerQuarterNote);
        timed.convertTimestampTicksToSeconds();
    }

    return timed;
}
} // namespace

bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& sequence, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "cannot find the MIDI file \"" + file.getFullPathName() + "\"";
        return false;
    }

    if (file.getSize() > (juce::int64) maxFileSize)
    {
        error = "\"" + file.getFullPathName() + "\" is larger than 200 MB, far more than any MIDI file needs";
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
    sequence.clear();

    if (size > maxFileSize)
    {
        error = "is larger than 200 MB, far more than any MIDI file needs";
        return false;
    }

    StandardMidiFile file;

    if (! parseStandardMidiFile (static_cast<const std::uint8_t*> (data), size, file, error))
        return false;

    const auto timed = timedInSeconds (file);

    for (int t = 0; t < timed.getNumTracks(); ++t)
        for (auto* event : *timed.getTrack (t))
            if (! event->message.isMetaEvent())
                sequence.addEvent (event->message);

    // A file without a note would render as silence, which is never what
    // anyone asked for.
    if (! std::any_of (sequence.begin(), sequence.end(), [] (auto* event) { return event->message.isNoteOn(); }))
    {
        error = "has no notes to play";
        sequence.clear();
        return false;
    }

    releaseWhatIsHeld (sequence);
    return true;
}
} // namespace rezudo
