#include "StringVoice.h"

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
    adsr.setParameters (params.attack->load (std::memory_order_relaxed),
                        params.release->load (std::memory_order_relaxed));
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
    // Alone, a voice is a bank of one lane.
    const int numChannels = outputBuffer.getNumChannels();
    float silentOutput[laneChunk] {};

    for (int start = 0; start < numSamples; start += laneChunk)
    {
        const int n = std::min (laneChunk, numSamples - start);
        vyr::simd::VoiceLanes lanes;

        if (! joinLanes (lanes, n))
            return;

        float* left = numChannels > 0 ? outputBuffer.getWritePointer (0, startSample + start) : silentOutput;
        float* right = numChannels > 1 ? outputBuffer.getWritePointer (1, startSample + start) : nullptr;
        vyr::simd::renderVoiceLanes (lanes, left, right, n);
        leaveLanes (lanes, 0);
    }
}

bool StringVoice::joinLanes (vyr::simd::VoiceLanes& lanes, int numSamples) noexcept
{
    if (! adsr.isActive())
        return false;

    // Re-applied for every chunk so that attack and release changes reach
    // notes that are already sounding.
    applyEnvelopeParameters();

    const int lane = lanes.count++;
    lanes.octaveLevel = params.octave->load (std::memory_order_relaxed);

    filter.setCutoff (limitCutoff (params.tone->load (std::memory_order_relaxed), filter.getSampleRate()));
    filter.getCoefficients (lanes.a1[lane], lanes.a2[lane], lanes.a3[lane]);
    filter.getState (lanes.ic1[lane], lanes.ic2[lane]);

    osc1.setFrequency (frequency);
    osc2.setFrequency (1.004 * frequency);
    osc3.setFrequency (2.0 * frequency);

    const vyr::syn::PolyBlepOsc* oscillators[3] = { &osc1, &osc2, &osc3 };
    for (int o = 0; o < 3; ++o)
    {
        lanes.phase[o][lane] = oscillators[o]->getPhase();
        lanes.increment[o][lane] = oscillators[o]->getIncrement();
    }

    lanes.velocityGain[lane] = velocityGain;

    // Held at full level the envelope stays exactly 1 for the whole chunk.
    if (adsr.getState() == vyr::syn::AttackReleaseEnvelope::State::sustain)
    {
        lanes.envelope[lane] = fullLevel.data();
        ++lanes.lanesAtFullLevel;
        return true;
    }

    // Otherwise it runs ahead for the chunk; a release that ends part-way
    // leaves zeros for the rest, as the envelope itself returns.
    for (int i = 0; i < numSamples; ++i)
        envelopeValues[(size_t) i] = adsr.getNextSample();

    lanes.envelope[lane] = envelopeValues.data();
    return true;
}

void StringVoice::leaveLanes (const vyr::simd::VoiceLanes& lanes, int lane) noexcept
{
    osc1.resetPhase (lanes.phase[0][lane]);
    osc2.resetPhase (lanes.phase[1][lane]);
    osc3.resetPhase (lanes.phase[2][lane]);
    filter.setState (lanes.ic1[lane], lanes.ic2[lane]);

    if (! adsr.isActive())
    {
        clearCurrentNote();
        filter.reset();
    }
}
