#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <vector>

// A deliberately plain, scalar model of the instrument's audio path, written
// from the design's equations and sharing no code with the product: voices,
// ensemble, drive and volume, sample by sample with std:: maths. Tests render
// the same notes and settings through the processor and through this model
// and compare the samples. Only the framework's envelope and smoothing
// classes are reused, since the product is defined by their rules.
namespace vyr::test
{
struct ReferenceSettings
{
    float octave = 0.4f, ensemble = 0.7f, rate = 0.8f, tone = 6000.0f;
    float attack = 0.25f, release = 0.6f, drive = 0.15f, volume = -10.0f;
};

class ReferenceEngine
{
public:
    static constexpr int maxVoices = 8;

    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;

        for (auto& v : voices)
            v = Voice {};

        for (auto& v : voices)
            v.envelope.setSampleRate (sampleRate);

        const auto length = (size_t) (0.022 * sampleRate) + 4;
        lines[0].assign (length, 0.0f);
        lines[1].assign (length, 0.0f);
        writeIndex = { 0, 0 };
        lfoPhase = 0.0;
        lastWet = { 0.0f, 0.0f };

        driveArg = { 0.0, 0.0 };
        driveF = { 0.0, 0.0 };
        driveGain.reset (sampleRate, 0.02);
        driveMix.reset (sampleRate, 0.02);
        volumeGain.reset (sampleRate, 0.02);
    }

    // Notes start and stop at the start of the next render call.
    void noteOn (int note, int velocity7bit)
    {
        for (auto& v : voices)
            if (v.active && v.note == note && v.keyDown)
                release (v);

        for (auto& v : voices)
        {
            if (!v.active)
            {
                start (v, note, (float) velocity7bit / 127.0f);
                return;
            }
        }
    }

    void noteOff (int note)
    {
        for (auto& v : voices)
            if (v.active && v.note == note && v.keyDown)
                release (v);
    }

    void render (float* const* channels, int numChannels, int n, const ReferenceSettings& s)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            std::fill (channels[ch], channels[ch] + n, 0.0f);

        for (auto& v : voices)
            renderVoice (v, channels, numChannels, n, s);

        if (numChannels >= 2)
            ensemble (channels[0], channels[1], n, s);

        drive (channels, numChannels, n, s);

        volumeGain.setTargetValue (s.volume > -100.0f ? std::pow (10.0f, s.volume * 0.05f) : 0.0f);

        for (int i = 0; i < n; ++i)
        {
            const float g = volumeGain.getNextValue();
            for (int ch = 0; ch < numChannels; ++ch)
                channels[ch][i] *= g;
        }
    }

    int activeVoices() const
    {
        int count = 0;
        for (auto& v : voices)
            count += v.active ? 1 : 0;
        return count;
    }

private:
    struct Voice
    {
        bool active = false, keyDown = false;
        int note = -1;
        double frequency = 440.0;
        float velocityGain = 1.0f;
        std::array<double, 3> phase { 0.0, 0.0, 0.0 };
        float ic1 = 0.0f, ic2 = 0.0f;
        juce::ADSR envelope;
    };

    static void applyEnvelope (Voice& v, const ReferenceSettings& s)
    {
        v.envelope.setParameters ({ s.attack, 0.1f, 1.0f, s.release });
    }

    void start (Voice& v, int note, float velocity)
    {
        v.active = v.keyDown = true;
        v.note = note;
        v.velocityGain = velocity * 0.7f + 0.3f;
        v.frequency = 440.0 * std::pow (2.0, (note - 69) / 12.0);

        juce::Random random ((juce::int64) note * 31337);
        for (auto& p : v.phase)
            p = random.nextDouble();

        applyEnvelope (v, pendingSettings);
        v.envelope.noteOn();
    }

    static void release (Voice& v)
    {
        v.keyDown = false;
        v.envelope.noteOff();
    }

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

    static float saw (double& phase, double increment)
    {
        const double value = (2.0 * phase - 1.0) - blep (phase, increment);
        phase += increment;
        if (phase >= 1.0)
            phase -= 1.0;
        return (float) value;
    }

    void renderVoice (Voice& v, float* const* channels, int numChannels, int n, const ReferenceSettings& s)
    {
        if (!v.envelope.isActive())
            return;

        applyEnvelope (v, s);

        float cutoff = s.tone < 20.0f ? 20.0f : std::min (s.tone, (float) (0.49 * sampleRate));
        const auto g = (float) std::tan ((double) cutoff * M_PI / sampleRate);
        const float k = 1.7857143f;
        const float a1 = 1.0f / (1.0f + g * (g + k)), a2 = a1 * g, a3 = a2 * g;

        const double inc[3] = { v.frequency / sampleRate, 1.004 * v.frequency / sampleRate,
                                2.0 * v.frequency / sampleRate };

        for (int i = 0; i < n; ++i)
        {
            const float a = saw (v.phase[0], inc[0]);
            const float b = saw (v.phase[1], inc[1]);
            const float c = saw (v.phase[2], inc[2]);
            const float x = 0.5f * a + 0.5f * b + c * s.octave * 0.4f;

            const float d = x - v.ic2;
            const float bp = a1 * v.ic1 + a2 * d;
            const float lp = v.ic2 + a2 * v.ic1 + a3 * d;
            v.ic1 = 2.0f * bp - v.ic1;
            v.ic2 = 2.0f * lp - v.ic2;

            const float out = lp * v.envelope.getNextSample() * v.velocityGain * 0.6f;

            for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
                channels[ch][i] += out;
        }

        if (!v.envelope.isActive())
        {
            v.active = v.keyDown = false;
            v.ic1 = v.ic2 = 0.0f;
        }
    }

    float lfo (double phase) const { return 0.5f * (float) std::sin (2.0 * M_PI * phase) + 0.5f; }

    float readDelayed (int ch, float delay) const
    {
        const auto& line = lines[(size_t) ch];
        const int n = (int) line.size();
        const float d = std::min ((float) (n - 2), std::max (1.0f, delay));
        float r = (float) writeIndex[(size_t) ch] - 1.0f - d;
        while (r < 0.0f)
            r += (float) n;
        const int i0 = (int) r;
        const float f = r - (float) i0;
        return (1.0f - f) * line[(size_t) i0] + f * line[(size_t) ((i0 + 1) % n)];
    }

    void ensemble (float* left, float* right, int n, const ReferenceSettings& s)
    {
        const double increment = (double) s.rate / sampleRate;
        const float depth = 2.0f + 9.0f * s.ensemble;
        const float mix = 0.6f;
        float* io[2] = { left, right };

        for (int i = 0; i < n; ++i)
        {
            double next = lfoPhase + increment;
            if (next >= 1.0)
                next -= 1.0;
            double q = next + 0.25;
            if (q >= 1.0)
                q -= 1.0;

            const float sweep[2] = { lfo (lfoPhase), lfo (q) };

            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = io[ch][i];
                const auto delay = (float) (((double) (sweep[ch] * depth) + 7.0) * 0.001 * sampleRate);
                auto& line = lines[(size_t) ch];
                line[(size_t) writeIndex[(size_t) ch]] = x;
                writeIndex[(size_t) ch] = (writeIndex[(size_t) ch] + 1) % (int) line.size();
                const float wet = readDelayed (ch, delay);
                lastWet[(size_t) ch] = wet;
                io[ch][i] = x * (1.0f - mix) + wet * mix;
            }

            lfoPhase = next;
        }
    }

    void drive (float* const* channels, int numChannels, int n, const ReferenceSettings& s)
    {
        driveGain.setTargetValue (1.0f + 23.0f * s.drive);
        driveMix.setTargetValue (1.0f);

        if (numChannels == 0 || n == 0)
            return;

        volatile double biasValue = (double) 0.3f;
        const double b = biasValue;
        const double tb = std::tanh (b);

        for (int i = 0; i < n; ++i)
        {
            const float g = driveGain.getNextValue();
            const float m = driveMix.getNextValue();

            for (int ch = 0; ch < numChannels; ++ch)
            {
                const size_t slot = ch == 0 ? 0 : 1;
                const float x = channels[ch][i];
                const double v = (double) x * (double) g + b;
                const double F = std::log (std::cosh (v));
                const double pv = driveArg[slot], pF = driveF[slot];
                const double y = std::abs (v - pv) < 1.0e-6 ? std::tanh ((pv + v) * 0.5) : (F - pF) / (v - pv);
                const float w = (float) (y - tb) * (float) (1.0 / std::tanh ((double) g));
                channels[ch][i] = x * (1.0f - m) + w * m;
                driveArg[slot] = v;
                driveF[slot] = F;
            }
        }
    }

public:
    // Settings that apply to notes started before the next render call.
    ReferenceSettings pendingSettings;

private:
    double sampleRate = 44100.0;
    std::array<Voice, maxVoices> voices;

    std::array<std::vector<float>, 2> lines;
    std::array<int, 2> writeIndex { 0, 0 };
    double lfoPhase = 0.0;
    std::array<float, 2> lastWet { 0.0f, 0.0f };

    std::array<double, 2> driveArg { 0.0, 0.0 }, driveF { 0.0, 0.0 };
    juce::SmoothedValue<float> driveGain { 1.0f }, driveMix { 1.0f }, volumeGain { 1.0f };
};
} // namespace vyr::test
