#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace rezudo
{
// Four slow chords and a held one in A minor, about 13 s, played when no
// MIDI file is given. A header of its own, so the instrument's tests can play
// the very phrase the renderer plays without linking the renderer.
//
// Close string voicing, four notes a chord, so a chord and the release of
// the one before fit in the eight voices, with a melody-less swell that
// shows the ensemble.
inline juce::MidiMessageSequence demoPhrase()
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
} // namespace rezudo
