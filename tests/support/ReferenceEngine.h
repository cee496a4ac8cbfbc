/*
 * A reference engine built on a juce::Synthesiser that owns eight Voice objects, each holding a
 * reference to the engine's own settings member. prepare() must come before process(): it sizes
 * the delay lines, resets every ramp and filter state, and re-arms the first-block rule. process()
 * copies the block's settings and renders the voices into a cleared buffer. It then runs the
 * ensemble (only with two usable channels), the drive on every channel, a DC blocker on the first
 * two channels and the volume ramp on the usable channels.
 */
#pragma once

#include "plugin/ParameterTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <vector>

// A deliberately plain, scalar model of the instrument's audio path, written
// from the design's equations and sharing no code with the product: voices,
// ensemble, drive and volume, sample by sample with std:: maths. Tests render
// the same MIDI and settings through the processor and through this model and
// compare the samples; the benchmarks time it against the shipped path.
// It includes the fade of a cut note, the DC blocker after the drive, the
// glide of the ensemble depth and the rule that the first block starts every
// ramp at its setting. Only
// the framework's synthesiser (voice allocation and stealing), envelope and
// smoothing classes are reused, since the product is defined by their rules,
// and the parameter table's two scalings from a setting to what its unit is
// given, which are numbers of the design rather than code to check.
namespace vyr::test
{
// Natural parameter values, with tone in Hz and volume in dB; the defaults apply only until the
// first process() call replaces them.
struct ReferenceSettings
{
    float octave = 0.4f, ensemble = 0.7f, rate = 0.8f, tone = 6000.0f;
    float attack = 0.25f, release = 0.6f, drive = 0.15f, volume = -10.0f;
};

class ReferenceEngine
{
public:
    // Each voice reads settings through a reference, so copying a block's settings in process()
    // reaches every voice. A minimum subdivision of 1 makes each MIDI event take effect at its own
    // sample.
    ReferenceEngine()
    {
        synth.addSound (new Sound());
        for (int i = 0; i < 8; ++i)
            synth.addVoice (new Voice (settings));
        synth.setNoteStealingEnabled (true);
        synth.setMinimumRenderingSubdivisionSize (1, false);
    }

    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        synth.setCurrentPlaybackSampleRate (sampleRate);
        for (int i = 0; i < synth.getNumVoices(); ++i)
            static_cast<Voice*> (synth.getVoice (i))->prepare (sampleRate);

        // The line holds 22 ms plus 4 samples: 1060 at 48 kHz. The ensemble clamps its delay to
        // size - 2, so depth plus the 7 ms base must stay under about 22 ms.
        const auto length = (size_t) (0.022 * sampleRate) + 4;
        lines[0].assign (length, 0.0f);
        lines[1].assign (length, 0.0f);
        writeIndex = { 0, 0 };
        lfoPhase = 0.0;

        // Both drive slots start at the argument that a zero input produces, with F = log cosh of
        // it, so the first sample's divided difference is taken against silence.
        volatile double biasValue = (double) 0.3f;
        driveArg = { biasValue, biasValue };
        driveF = { std::log (std::cosh (driveArg[0])), std::log (std::cosh (driveArg[1])) };
        driveGain.reset (sampleRate, 0.02);
        driveMix.reset (sampleRate, 0.02);
        volumeGain.reset (sampleRate, 0.02);
        depth.reset (sampleRate, 0.02);

        // One-pole coefficient for a 10 Hz corner, about 0.99869 at 48 kHz.
        blockerR = std::exp (-6.283185307179586 * 10.0 / sampleRate);
        blockers = {};
        firstBlock = true;
    }

    // One host block: `numOutputs` is the layout's output channel count.
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numOutputs,
                  const ReferenceSettings& blockSettings)
    {
        // Copied before rendering because the voices read these values during renderNextBlock.
        settings = blockSettings;
        const int n = buffer.getNumSamples();
        // Channels in the buffer beyond the layout's outputs are cleared but never processed.
        const int usable = std::min (numOutputs, buffer.getNumChannels());
        buffer.clear();
        synth.renderNextBlock (buffer, midi, 0, n);

        depth.setTargetValue (Params::chorusDepthMs (settings.ensemble));
        driveGain.setTargetValue (Params::driveGain (settings.drive));
        driveMix.setTargetValue (1.0f);
        // Decibels to gain, with -100 dB or lower meaning silence; -10 dB gives about 0.316.
        volumeGain.setTargetValue (settings.volume > -100.0f ? std::pow (10.0f, settings.volume * 0.05f) : 0.0f);

        if (firstBlock)
        {
            for (auto* ramp : { &depth, &driveGain, &driveMix, &volumeGain })
                ramp->setCurrentAndTargetValue (ramp->getTargetValue());
            firstBlock = false;
        }

        if (usable >= 2)
            ensemble (buffer.getWritePointer (0), buffer.getWritePointer (1), n);

        drive (buffer);

        // Only the first two channels are DC-blocked, since there are only two Blocker states.
        for (int ch = 0; ch < std::min (usable, 2); ++ch)
            blockDc (blockers[(size_t) ch], buffer.getWritePointer (ch), n);

        for (int i = 0; i < n; ++i)
        {
            const float g = volumeGain.getNextValue();
            for (int ch = 0; ch < usable; ++ch)
                buffer.getWritePointer (ch)[i] *= g;
        }
    }

    juce::Synthesiser synth;

private:
    struct Sound : juce::SynthesiserSound
    {
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    };

    struct Voice : juce::SynthesiserVoice
    {
        explicit Voice (const ReferenceSettings& s) : settings (s) {}

        void prepare (double sr)
        {
            setCurrentPlaybackSampleRate (sr);
            sampleRate = sr;
            ic1 = ic2 = 0.0f;
            envelope.setSampleRate (sr);
            fadeLength = std::max (1, (int) std::ceil (0.005 * sr));
            fading = false;
        }

        bool canPlaySound (juce::SynthesiserSound* s) override { return dynamic_cast<Sound*> (s) != nullptr; }
        void pitchWheelMoved (int) override {}
        void controllerMoved (int, int) override {}

        void startNote (int note, float velocity, juce::SynthesiserSound*, int) override
        {
            // Velocity 0..1 maps to a gain of 0.3..1.0; for example 0.5 gives 0.65.
            velocityGain = velocity * 0.7f + 0.3f;
            // Equal temperament from A4: note 69 gives 440 Hz and note 81 gives 880 Hz.
            frequency = 440.0 * std::pow (2.0, (note - 69) / 12.0);
            // Seeded by note number, so a given note always starts its three saws at the same
            // phases and each render repeats exactly.
            juce::Random random ((juce::int64) note * 31337);
            for (auto& p : phase)
                p = random.nextDouble();
            applyEnvelope();
            envelope.noteOn();
        }

        void stopNote (float, bool allowTailOff) override
        {
            if (allowTailOff)
            {
                envelope.noteOff();
                return;
            }
            // The cut note fades out from where its envelope stood; the
            // voice's next note starts with a cleared filter.
            if (envelope.isActive())
            {
                fading = true;
                fadePhase = phase;
                fadeIc1 = ic1;
                fadeIc2 = ic2;
                fadeFrequency = frequency;
                fadeVelocityGain = velocityGain;
                fadeLevel = lastEnvelope;
                fadeK = 0;
            }
            // Cleared whether or not a fade began, so the next note on this voice starts with a
            // clean filter.
            ic1 = ic2 = 0.0f;
            envelope.reset();
            lastEnvelope = 0.0f;
            clearCurrentNote();
        }

        void applyEnvelope() { envelope.setParameters ({ settings.attack, 0.1f, 1.0f, settings.release }); }

        // Polynomial correction applied within one phase step of the wrap. At t = 0, x = 0 gives
        // -1, and the naive value -1 minus -1 is 0, the middle of the jump.
        static double blep (double t, double dt)
        {
            if (t < dt)
            {
                const double x = t / dt;
                return 2.0 * x - x * x - 1.0;
            }
            if (t > 1.0 - dt)
            {
                const double x = (t - 1.0) / dt;
                return x * x + 2.0 * x + 1.0;
            }
            return 0.0;
        }

        static float saw (double& t, double dt)
        {
            // The naive ramp runs from -1 to 1 over one period, minus the correction near the
            // wrap.
            const double value = (2.0 * t - 1.0) - blep (t, dt);
            t += dt;
            if (t >= 1.0)
                t -= 1.0;
            if (t >= 1.0) // a note above the sample rate: the rest of the wrap
                t -= std::floor (t);
            return (float) value;
        }

        // One step of a note: three saws, the tone filter, then its gain.
        float step (std::array<double, 3>& p, const double* dt, float& s1, float& s2, float a1, float a2, float a3,
                    float gain, float velocity) const
        {
            const float a = saw (p[0], dt[0]);
            const float b = saw (p[1], dt[1]);
            const float c = saw (p[2], dt[2]);
            // The two detuned saws are mixed at half each, and the octave saw is added at octave
            // times 0.4, so an octave setting of 0.4 adds it at 0.16.
            float x = 0.5f * a + 0.5f * b;
            x = x + c * settings.octave * 0.4f;

            // One trapezoidal state-variable filter step with damping k, about 1.786 (a Q near
            // 0.56). s1 and s2 are the integrator states, and only the low-pass output is used.
            const float d = x - s2;
            const float bp = a1 * s1 + a2 * d;
            const float lp = s2 + a2 * s1 + a3 * d;
            s1 = 2.0f * bp - s1;
            s2 = 2.0f * lp - s2;
            return lp * gain * velocity * 0.6f;
        }

        using juce::SynthesiserVoice::renderNextBlock;
        void renderNextBlock (juce::AudioBuffer<float>& out, int start, int n) override
        {
            const bool sounding = envelope.isActive();
            if (! sounding && ! fading)
                return;

            if (sounding)
                applyEnvelope();
            // Cutoff is clamped to between 20 Hz and 0.49 times the sample rate, so the tan below
            // stays finite; at 44.1 kHz the top is about 21.6 kHz.
            const float cutoff = settings.tone < 20.0f ? 20.0f : std::min (settings.tone, (float) (0.49 * sampleRate));
            const auto g = (float) std::tan ((double) cutoff * M_PI / sampleRate);
            const float k = 1.7857143f;
            const float a1 = 1.0f / (1.0f + g * (g + k)), a2 = a1 * g, a3 = a2 * g;
            // Phase steps for the fundamental, a copy 1.004 times higher (about 6.9 cents sharp)
            // and the octave.
            const double dt[3] = { frequency / sampleRate, 1.004 * frequency / sampleRate,
                                   2.0 * frequency / sampleRate };
            const double fadeDt[3] = { fadeFrequency / sampleRate, 1.004 * fadeFrequency / sampleRate,
                                       2.0 * fadeFrequency / sampleRate };

            for (int i = 0; i < n; ++i)
            {
                // The fading note first, then the current one.
                if (fading)
                {
                    // fadeK is incremented before use, so the gain falls linearly from (L-1)/L
                    // times fadeLevel to zero. L is 5 ms rounded up, which is 240 samples at 48
                    // kHz.
                    ++fadeK;
                    const float gain =
                        fadeK < fadeLength ? fadeLevel * (float) (fadeLength - fadeK) / (float) fadeLength : 0.0f;
                    const float value = step (fadePhase, fadeDt, fadeIc1, fadeIc2, a1, a2, a3, gain, fadeVelocityGain);
                    for (int ch = 0; ch < std::min (out.getNumChannels(), 2); ++ch)
                        out.getWritePointer (ch)[start + i] += value;
                }

                if (sounding)
                {
                    lastEnvelope = envelope.getNextSample();
                    const float value = step (phase, dt, ic1, ic2, a1, a2, a3, lastEnvelope, velocityGain);
                    for (int ch = 0; ch < std::min (out.getNumChannels(), 2); ++ch)
                        out.getWritePointer (ch)[start + i] += value;
                }
            }

            // The fade is checked only after the whole block, so a fade that ends mid-block keeps
            // rendering at zero gain to the block's end.
            if (fading && fadeK >= fadeLength)
                fading = false;

            // The envelope finished inside this block, so the voice is freed and its filter
            // cleared for its next note.
            if (sounding && ! envelope.isActive())
            {
                clearCurrentNote();
                ic1 = ic2 = 0.0f;
            }
        }

        const ReferenceSettings& settings;
        double sampleRate = 44100.0, frequency = 440.0;
        float velocityGain = 1.0f, ic1 = 0.0f, ic2 = 0.0f;
        std::array<double, 3> phase { 0.0, 0.0, 0.0 };
        juce::ADSR envelope;
        float lastEnvelope = 0.0f;

        // A note cut without its release.
        bool fading = false;
        int fadeLength = 240, fadeK = 0;
        std::array<double, 3> fadePhase { 0.0, 0.0, 0.0 };
        double fadeFrequency = 440.0;
        float fadeIc1 = 0.0f, fadeIc2 = 0.0f, fadeVelocityGain = 1.0f, fadeLevel = 0.0f;
    };

    // A sine mapped into 0..1, so the delay sweep never goes below the 7 ms base.
    float lfo (double phase) const { return 0.5f * (float) std::sin (2.0 * M_PI * phase) + 0.5f; }

    void ensemble (float* left, float* right, int n)
    {
        const double increment = (double) settings.rate / sampleRate;
        const float mix = 0.6f;
        float* io[2] = { left, right };

        for (int i = 0; i < n; ++i)
        {
            double next = lfoPhase + increment;
            if (next >= 1.0)
                next -= 1.0;
            // The right channel's sweep is a quarter cycle ahead of the left channel's, plus one
            // sample step, because it is taken from the advanced phase.
            double q = next + 0.25;
            if (q >= 1.0)
                q -= 1.0;

            const float sweep[2] = { lfo (lfoPhase), lfo (q) };
            const float depthMs = depth.getNextValue();

            for (size_t ch = 0; ch < 2; ++ch)
            {
                const float x = io[ch][i];
                auto& line = lines[ch];
                const int size = (int) line.size();
                // The delay is (sweep times depth + 7) ms in samples: a sweep of 0.5 at 3 ms depth
                // gives 8.5 ms, which is 408 samples at 48 kHz.
                const auto delay = (float) (((double) (sweep[ch] * depthMs) + 7.0) * 0.001 * sampleRate);

                line[(size_t) writeIndex[ch]] = x; // no feedback in the instrument
                writeIndex[ch] = (writeIndex[ch] + 1) % size;

                // The read point sits d samples behind the sample just written. It is clamped so
                // that both interpolation taps stay inside the line.
                const float d = std::min ((float) (size - 2), std::max (1.0f, delay));
                float r = (float) writeIndex[ch] - 1.0f - d;
                while (r < 0.0f)
                    r += (float) size;
                int i0 = (int) r;
                const float f = r - (float) i0;
                if (i0 >= size) // a hair below zero rounds up to the line length: position 0
                    i0 -= size;
                const float wet = (1.0f - f) * line[(size_t) i0] + f * line[(size_t) ((i0 + 1) % size)];
                // Fixed blend of 40 % dry and 60 % delayed signal.
                io[ch][i] = x * (1.0f - mix) + wet * mix;
            }

            lfoPhase = next;
        }
    }

    struct Blocker
    {
        double x1 = 0.0, y1 = 0.0, y2 = 0.0;
    };

    // Two first-order high-pass sections in series; put to rest at exactly
    // zero once the input has been zero for two samples and both outputs are
    // below 2^-30.
    void blockDc (Blocker& s, float* io, int n) const
    {
        for (int i = 0; i < n; ++i)
        {
            const double x = (double) io[i];
            // Each section is a one-pole high-pass, y = x - x1 + R times y1; the second section
            // takes the first section's output as its input.
            const double first = (x - s.x1) + blockerR * s.y1;
            const double second = (first - s.y1) + blockerR * s.y2;
            const double tiny = std::ldexp (1.0, -30);

            if (x == 0.0 && s.x1 == 0.0 && std::abs (first) < tiny && std::abs (second) < tiny)
            {
                s.y1 = s.y2 = 0.0;
                io[i] = 0.0f;
            }
            else
            {
                s.y1 = first;
                s.y2 = second;
                io[i] = (float) second;
            }
            s.x1 = x;
        }
    }

    // Antiderivative anti-aliasing of tanh: y is the mean of tanh between the previous and current
    // argument, found as the difference of log cosh over the difference of arguments. When the
    // arguments are within 1e-6, tanh of their midpoint is used instead. Subtracting tanh(b) makes
    // a zero input give zero output.
    void drive (juce::AudioBuffer<float>& buffer)
    {
        const int channels = buffer.getNumChannels(), n = buffer.getNumSamples();
        if (channels == 0 || n == 0)
            return;

        volatile double biasValue = (double) 0.3f;
        const double b = biasValue;
        const double tb = std::tanh (b);

        for (int i = 0; i < n; ++i)
        {
            const float g = driveGain.getNextValue();
            const float m = driveMix.getNextValue();

            for (int ch = 0; ch < channels; ++ch)
            {
                // Every channel after the first shares slot 1, so its history is interleaved with
                // channel 1's.
                const size_t slot = ch == 0 ? 0 : 1;
                float& sample = buffer.getWritePointer (ch)[i];
                const float x = sample;
                const double v = (double) x * (double) g + b;
                const double F = std::log (std::cosh (v));
                const double pv = driveArg[slot], pF = driveF[slot];
                const double y = std::abs (v - pv) < 1.0e-6 ? std::tanh ((pv + v) * 0.5) : (F - pF) / (v - pv);
                // Dividing by tanh(g) rescales the curve so that, with no bias, an input of 1
                // would come out as 1 for any gain.
                const float w = (float) (y - tb) * (float) (1.0 / std::tanh ((double) g));
                sample = x * (1.0f - m) + w * m;
                driveArg[slot] = v;
                driveF[slot] = F;
            }
        }
    }

    ReferenceSettings settings;
    double sampleRate = 44100.0;

    // Per-channel circular delay lines without feedback, written at writeIndex and read with
    // linear interpolation.
    std::array<std::vector<float>, 2> lines;
    std::array<int, 2> writeIndex { 0, 0 };
    double lfoPhase = 0.0;

    // The previous drive argument and its log cosh for each slot, kept across blocks.
    std::array<double, 2> driveArg { 0.0, 0.0 }, driveF { 0.0, 0.0 };
    // Linear ramps of 20 ms, set in prepare(), stepped once per sample.
    juce::SmoothedValue<float> driveGain { 1.0f }, driveMix { 1.0f }, volumeGain { 1.0f }, depth { 0.0f };

    double blockerR = 0.0;
    std::array<Blocker, 2> blockers {};
    bool firstBlock = true;
};
} // namespace vyr::test
