#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// What the benchmarks play, written once so the in-process and the peer
// figures speak of the same notes.
namespace vyr::bench
{
// `count` notes from MIDI 48 upwards, 3 semitones apart, velocity 100, all at
// the start of the block.
inline juce::MidiBuffer heldNotes (int count)
{
    juce::MidiBuffer midi;
    for (int i = 0; i < count; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * i, (juce::uint8) 100), 0);
    return midi;
}

// Dense playing for a block of `blockSize` samples: a note starting and the
// one before it released in turn, every two samples, so voices are stolen all
// the time and every event costs the synthesiser a render call.
inline juce::MidiBuffer eventEveryTwoSamples (int blockSize)
{
    juce::MidiBuffer midi;
    for (int sample = 0, k = 0; sample < blockSize; sample += 2, ++k)
    {
        const int note = 72 + (k / 2) % 12;
        midi.addEvent (k % 2 == 0 ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 90)
                                  : juce::MidiMessage::noteOff (1, note),
                       sample);
    }
    return midi;
}
} // namespace vyr::bench
