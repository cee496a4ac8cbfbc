// Per-stage costs at 48 kHz, 512-sample blocks: the voices alone, the
// ensemble alone, the drive alone. The ensemble with feedback and the drive on
// four channels are outside the instrument's settings, but they are the units'
// own interfaces and take a different course through them.

#include "plugin/StringSynth.h"
#include "plugin/StringVoice.h"
#include "vyr/ModChorus.h"
#include "vyr/TanhDrive.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Two sines per channel, the first shifted by one radian on the right, so the channels differ;
// samples stay within ±0.4.
juce::AudioBuffer<float> stringLikeSignal()
{
    juce::AudioBuffer<float> b (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            b.setSample (ch, i, 0.3f * (float) std::sin (0.05 * i + ch) + 0.1f * (float) std::sin (0.31 * i));
    return b;
}

void voices (benchmark::State& state)
{
    // Declared before the synth, so they outlive the voices that hold pointers to them.
    std::atomic<float> octave { 0.4f }, tone { 6000.0f }, attack { 0.25f }, release { 0.6f };
    VoiceParams params { &octave, &tone, &attack, &release };
    StringSynth synth;
    synth.addSound (new StringSound());
    for (int i = 0; i < 8; ++i)
        synth.addVoice (new StringVoice (params));
    synth.setCurrentPlaybackSampleRate (sampleRate);
    for (int i = 0; i < 8; ++i)
        static_cast<StringVoice*> (synth.getVoice (i))->prepare (sampleRate);
    // Notes held straight through the synth, from MIDI 48 upwards 3 semitones apart, so the loop
    // below renders with an empty MIDI buffer.
    for (int i = 0; i < state.range (0); ++i)
        synth.noteOn (1, 48 + 3 * i, 0.8f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        // Each block starts from silence, so every iteration renders the same kind of block.
        buffer.clear();
        synth.renderNextBlock (buffer, midi, 0, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

void ensembleWithFeedback (benchmark::State& state, float feedback)
{
    vyr::ModChorus chorus;
    chorus.prepare (sampleRate);
    chorus.setRate (0.8f);
    // The instrument's defaults: 8.3 ms is Params::chorusDepthMs (0.7) = 2 + 9 × 0.7, and 0.8 Hz
    // the rate's default.
    chorus.setDepthMs (8.3f);
    chorus.setMix (0.6f);
    chorus.setFeedback (feedback);
    auto buffer = stringLikeSignal();

    for (auto _ : state)
    {
        // In place, so each iteration feeds the previous output back in; the chorus's delay state
        // carries over between blocks.
        chorus.process (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

void ensemble (benchmark::State& state)
{
    ensembleWithFeedback (state, 0.0f);
}

void ensemble_feedback (benchmark::State& state)
{
    ensembleWithFeedback (state, 0.3f);
}

void driveChannels (benchmark::State& state, int numChannels)
{
    vyr::TanhDrive drive;
    drive.prepare (sampleRate);
    // The drive default's gain: Params::driveGain (0.15) = 1 + 23 × 0.15 = 4.45.
    drive.setGain (4.45f);
    drive.setMix (1.0f);
    const auto stereo = stringLikeSignal();
    juce::AudioBuffer<float> input (numChannels, blockSize), buffer (numChannels, blockSize);
    for (int ch = 0; ch < numChannels; ++ch)
        input.copyFrom (ch, 0, stereo, ch % 2, 0, blockSize);

    for (auto _ : state)
    {
        // Restored from the input every block, so the drive never works on its own saturated
        // output.
        buffer.makeCopyOf (input, true);
        drive.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

void drive (benchmark::State& state)
{
    driveChannels (state, 2);
}

void drive_four_channels (benchmark::State& state)
{
    driveChannels (state, 4);
}
} // namespace

BENCHMARK (voices)->ArgName ("notes")->Arg (1)->Arg (8)->Unit (benchmark::kMicrosecond);
BENCHMARK (ensemble)->Unit (benchmark::kMicrosecond);
BENCHMARK (ensemble_feedback)->Unit (benchmark::kMicrosecond);
BENCHMARK (drive)->Unit (benchmark::kMicrosecond);
BENCHMARK (drive_four_channels)->Unit (benchmark::kMicrosecond);
