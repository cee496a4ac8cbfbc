#include "StringVoice.h"

#include "RenderInLanes.h"

#include <algorithm>
#include <cmath>

namespace
{
const auto fullLevel = []
{
    std::array<float, StringVoice::laneChunk> ones;
    ones.fill (1.0f);
    return ones;
}();
} // namespace

StringVoice::StringVoice (VoiceParams& sharedParams) : params (sharedParams) {}

void StringVoice::prepare (double sampleRate)
{
    setCurrentPlaybackSampleRate (sampleRate);

    for (auto& osc : oscillators)
    {
        osc.setSampleRate (sampleRate);
        osc.setShape (vyr::syn::PolyBlepOsc::saw);
    }

    filter.setSampleRate (sampleRate);
    filter.reset();
    appliedCutoff = -1.0f;
    adsr.setSampleRate (sampleRate);

    // The increments follow the rate, for a note that is held through a
    // prepare at the same rate.
    setOscillatorFrequencies (oscillators, frequency);

    // A cut note fades over 5 ms; a change of sample rate drops a fade.
    fadeLength = std::max (1, static_cast<int> (std::ceil (0.005 * sampleRate)));
    fade.active = false;
    fade.oscillators = oscillators;
}

bool StringVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<StringSound*> (sound) != nullptr;
}

std::array<double, 3> StringVoice::startPhasesFor (int midiNoteNumber)
{
    juce::Random random (static_cast<juce::int64> (midiNoteNumber) * 31337);
    const double first = random.nextDouble();
    const double second = random.nextDouble();
    const double third = random.nextDouble();
    return { first, second, third };
}

float StringVoice::limitCutoff (float tone, double sampleRate) noexcept
{
    if (tone < 20.0f)
        return 20.0f;

    return std::min (tone, static_cast<float> (0.49 * sampleRate));
}

void StringVoice::applyEnvelopeParameters() noexcept
{
    // Sustain at full level means the decay stage never runs: a linear rise,
    // a hold while the key is down, a linear fall after it is released.
    adsr.setParameters (params.attack->load (std::memory_order_relaxed),
                        params.release->load (std::memory_order_relaxed));
}

void StringVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    velocityGain = velocity * 0.7f + 0.3f;
    frequency = 440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0);

    const auto phases = startPhasesFor (midiNoteNumber);
    for (size_t o = 0; o < oscillators.size(); ++o)
        oscillators[o].resetPhase (phases[o]);

    // Set once per note: the render calls, one per event, stay cheap.
    setOscillatorFrequencies (oscillators, frequency);

    applyEnvelopeParameters();
    adsr.noteOn();
}

void StringVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        adsr.noteOff();
        return;
    }

    // The cut note hands its state to the fade (ending an older fade) and
    // the voice's next note starts from a cleared filter.
    if (adsr.isActive())
    {
        float ic1, ic2;
        filter.getState (ic1, ic2);
        fade.active = adsr.getValue() != 0.0f;
        fade.oscillators = oscillators;
        fade.ic1 = ic1;
        fade.ic2 = ic2;
        fade.velocityGain = velocityGain;
        fade.level = adsr.getValue();
        fade.rendered = 0;
    }

    filter.reset();
    adsr.reset();
    clearCurrentNote();
}

void StringVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    // Alone, a voice is a bank of its own one or two lanes, rendered by the
    // loop that renders the synthesiser's voices.
    juce::SynthesiserVoice* const self[] { this };
    renderInLanes (self, 1, outputBuffer, startSample, numSamples);
}

void StringVoice::setOscillatorFrequencies (std::array<vyr::syn::PolyBlepOsc, 3>& oscs, double fundamental) noexcept
{
    oscs[0].setFrequency (fundamental);
    oscs[1].setFrequency (1.004 * fundamental);
    oscs[2].setFrequency (2.0 * fundamental);
}

int StringVoice::takeLane (vyr::syn::VoiceLanes& lanes, const std::array<vyr::syn::PolyBlepOsc, 3>& laneOscillators,
                           float ic1, float ic2, float gain) const noexcept
{
    const int lane = lanes.count++;
    filter.getCoefficients (lanes.a1[lane], lanes.a2[lane], lanes.a3[lane]);
    lanes.ic1[lane] = ic1;
    lanes.ic2[lane] = ic2;

    for (size_t o = 0; o < laneOscillators.size(); ++o)
    {
        lanes.phase[o][lane] = laneOscillators[o].getPhase();
        lanes.increment[o][lane] = laneOscillators[o].getIncrement();
    }

    lanes.velocityGain[lane] = gain;
    return lane;
}

int StringVoice::joinLanes (vyr::syn::VoiceLanes& lanes, int numSamples) noexcept
{
    const bool sounding = adsr.isActive();
    fadeInLane = fade.active;
    noteInLane = sounding;

    if (! sounding && ! fade.active)
        return 0;

    // Both notes play at the voice's current cutoff and octave level.
    lanes.octaveLevel = params.octave->load (std::memory_order_relaxed);
    const float cutoff = limitCutoff (params.tone->load (std::memory_order_relaxed), filter.getSampleRate());

    if (cutoff != appliedCutoff)
    {
        filter.setCutoff (cutoff);
        appliedCutoff = cutoff;
    }

    if (fade.active)
    {
        const int lane = takeLane (lanes, fade.oscillators, fade.ic1, fade.ic2, fade.velocityGain);

        // The k-th sample from the cut on sounds at e (N - k) / N, reaching 0
        // at k = N; past it the lane stays silent for the rest of the chunk.
        const auto n = static_cast<float> (fadeLength);
        for (int i = 0; i < numSamples; ++i)
        {
            const int k = fade.rendered + 1 + i;
            fadeValues[(size_t) i] = k < fadeLength ? fade.level * static_cast<float> (fadeLength - k) / n : 0.0f;
        }

        lanes.envelope[lane] = fadeValues.data();
        fade.rendered += numSamples;
    }

    if (! sounding)
        return 1;

    // Re-applied for every chunk so that attack and release changes reach
    // notes that are already sounding.
    applyEnvelopeParameters();

    float ic1, ic2;
    filter.getState (ic1, ic2);
    const int lane = takeLane (lanes, oscillators, ic1, ic2, velocityGain);

    // Held at full level the envelope stays exactly 1 for the whole chunk.
    if (adsr.getState() == vyr::syn::AttackReleaseEnvelope::State::sustain)
    {
        lanes.envelope[lane] = fullLevel.data();
        ++lanes.lanesAtFullLevel;
    }
    else
    {
        // Otherwise it runs ahead for the chunk; a release that ends part-way
        // leaves zeros for the rest, as the envelope itself returns.
        for (int i = 0; i < numSamples; ++i)
            envelopeValues[(size_t) i] = adsr.getNextSample();

        lanes.envelope[lane] = envelopeValues.data();
    }

    return fadeInLane ? 2 : 1;
}

void StringVoice::leaveLanes (const vyr::syn::VoiceLanes& lanes, int firstLane) noexcept
{
    int lane = firstLane;

    if (fadeInLane)
    {
        for (size_t o = 0; o < fade.oscillators.size(); ++o)
            fade.oscillators[o].resetPhase (lanes.phase[o][lane]);

        fade.ic1 = lanes.ic1[lane];
        fade.ic2 = lanes.ic2[lane];

        // The last non-zero sample of the fade is k = N - 1.
        if (fade.rendered >= fadeLength - 1)
            fade.active = false;

        ++lane;
    }

    if (! noteInLane)
        return;

    for (size_t o = 0; o < oscillators.size(); ++o)
        oscillators[o].resetPhase (lanes.phase[o][lane]);

    filter.setState (lanes.ic1[lane], lanes.ic2[lane]);

    if (! adsr.isActive())
    {
        clearCurrentNote();
        filter.reset();
    }
}
