#include "StringVoice.h"

#include <algorithm>
#include <cmath>

StringVoice::StringVoice (VoiceParams& sharedParams) : params (sharedParams) {}

void StringVoice::prepare (double sampleRate)
{
    setCurrentPlaybackSampleRate (sampleRate);

    for (auto* osc : { &osc1, &osc2, &osc3 })
    {
        osc->setSampleRate (sampleRate);
        osc->setShape (vyr::syn::PolyBlepOsc::saw);
    }

    filter.setSampleRate (sampleRate);
    filter.reset();
    adsr.setSampleRate (sampleRate);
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
    adsr.setParameters ({ params.attack->load (std::memory_order_relaxed), 0.1f, 1.0f,
                          params.release->load (std::memory_order_relaxed) });
}

void StringVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    velocityGain = velocity * 0.7f + 0.3f;
    frequency = 440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0);

    const auto phases = startPhasesFor (midiNoteNumber);
    osc1.resetPhase (phases[0]);
    osc2.resetPhase (phases[1]);
    osc3.resetPhase (phases[2]);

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

    adsr.reset();
    clearCurrentNote();
}

void StringVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (!adsr.isActive())
        return;

    // Re-applied every call so that attack and release changes reach notes
    // that are already sounding.
    applyEnvelopeParameters();

    const float level = params.octave->load (std::memory_order_relaxed);
    const float cutoff = limitCutoff (params.tone->load (std::memory_order_relaxed), filter.getSampleRate());
    filter.setCutoff (cutoff);

    osc1.setFrequency (frequency);
    osc2.setFrequency (1.004 * frequency);
    osc3.setFrequency (2.0 * frequency);

    const int numChannels = outputBuffer.getNumChannels();
    float* left = numChannels > 0 ? outputBuffer.getWritePointer (0) : nullptr;
    float* right = numChannels > 1 ? outputBuffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const float a = osc1.next();
        const float b = osc2.next();
        const float c = osc3.next();

        float s = 0.5f * a + 0.5f * b;
        s = s + c * level * 0.4f;

        const float y = filter.processSample (s);
        const float e = adsr.getNextSample();
        const float out = y * e * velocityGain * 0.6f;

        const int p = startSample + i;

        if (left != nullptr)
            left[p] += out;

        if (right != nullptr)
            right[p] += out;
    }

    if (!adsr.isActive())
    {
        clearCurrentNote();
        filter.reset();
    }
}
