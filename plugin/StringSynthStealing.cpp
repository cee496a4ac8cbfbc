#include "StringSynth.h"

#include <array>

// The framework's rule (juce_Synthesiser.cpp) step for step: the candidates
// oldest first; the lowest and the highest notes still held (by a key or the
// pedal) protected; then the oldest voice on the same note, the oldest
// released one, the oldest without a key down, the oldest unprotected one,
// and at last the highest, else the lowest. The framework keeps its
// candidates in an Array that it clear()s, freeing its storage, at every
// steal, so each steal allocated on the audio thread; here they sit in a
// fixed array on the stack.
juce::SynthesiserVoice* StringSynth::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                                       int midiNoteNumber) const
{
    constexpr int maxCandidates = 32;

    // More voices than that are not this instrument's; the framework's own
    // rule then chooses.
    if (voices.size() > maxCandidates)
        return juce::Synthesiser::findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber);

    std::array<juce::SynthesiserVoice*, maxCandidates> candidates {};
    int numCandidates = 0;
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay))
            continue;

        // Kept oldest first. Start times are distinct (a counter), so this
        // is the one order the framework's sort gives.
        int at = numCandidates++;
        for (; at > 0 && voice->wasStartedBefore (*candidates[(size_t) at - 1]); --at)
            candidates[(size_t) at] = candidates[(size_t) at - 1];
        candidates[(size_t) at] = voice;

        if (! voice->isPlayingButReleased())
        {
            const int note = voice->getCurrentlyPlayingNote();

            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;

            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    // With one held note there is nothing to protect above it.
    if (top == low)
        top = nullptr;

    const auto* const first = candidates.data();
    const auto* const last = first + numCandidates;

    for (auto* const* v = first; v != last; ++v)
        if ((*v)->getCurrentlyPlayingNote() == midiNoteNumber)
            return *v;

    for (auto* const* v = first; v != last; ++v)
        if (*v != low && *v != top && (*v)->isPlayingButReleased())
            return *v;

    for (auto* const* v = first; v != last; ++v)
        if (*v != low && *v != top && ! (*v)->isKeyDown())
            return *v;

    for (auto* const* v = first; v != last; ++v)
        if (*v != low && *v != top)
            return *v;

    return top != nullptr ? top : low;
}
