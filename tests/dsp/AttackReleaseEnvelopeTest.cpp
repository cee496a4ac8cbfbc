/*
 * Drives the envelope and the framework's ADSR through one script of parameter changes, note-ons,
 * note-offs and sample runs at three sample rates, requiring every sample value and every active
 * flag to be exactly equal. The script covers attack, hold, release, a release during the attack,
 * a retrigger during the release and parameter changes while sounding. Both envelopes are fresh
 * for each rate.
 */
#include "vyr/syn/AttackReleaseEnvelope.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <vector>

using vyr::syn::AttackReleaseEnvelope;

TEST (AttackReleaseEnvelope, FollowsTheFrameworkEnvelopeStepForStep)
{
    // Attack, hold, release, a release during the attack, a retrigger during
    // the release, and parameter changes while sounding.
    struct Step
    {
        enum Kind
        {
            on,
            off,
            set,
            run
        } kind;
        float attack = 0.0f, release = 0.0f;
        int samples = 0;
    };

    const std::vector<Step> script = {
        { Step::set, 0.01f, 0.05f },
        { Step::on },
        { Step::run, 0, 0, 700 },
        { Step::off },
        { Step::run, 0, 0, 1200 },
        { Step::set, 0.2f, 0.1f },
        { Step::on },
        { Step::run, 0, 0, 3000 },
        { Step::off },
        { Step::run, 0, 0, 100 },
        { Step::set, 0.2f, 0.03f },
        { Step::run, 0, 0, 100 },
        { Step::on },
        { Step::run, 0, 0, 50 },
        { Step::off },
        { Step::run, 0, 0, 10000 },
    };

    for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        juce::ADSR framework;
        AttackReleaseEnvelope ours;
        framework.setSampleRate (sampleRate);
        ours.setSampleRate (sampleRate);

        // Counted across the whole script, so a failure names the sample from the start of the
        // run.
        int compared = 0;
        for (const auto& step : script)
        {
            switch (step.kind)
            {
                case Step::set:
                    // With sustain at 1.0 the framework's decay stage never runs, so its 0.1 s
                    // decay is irrelevant.
                    framework.setParameters ({ step.attack, 0.1f, 1.0f, step.release });
                    ours.setParameters (step.attack, step.release);
                    break;
                case Step::on:
                    framework.noteOn();
                    ours.noteOn();
                    break;
                case Step::off:
                    framework.noteOff();
                    ours.noteOff();
                    break;
                case Step::run:
                    for (int i = 0; i < step.samples; ++i, ++compared)
                    {
                        // Exact equality, no tolerance: the two must agree bit for bit.
                        ASSERT_EQ (ours.getNextSample(), framework.getNextSample()) << "sample " << compared;
                        ASSERT_EQ (ours.isActive(), framework.isActive()) << "sample " << compared;
                    }
                    break;
            }
        }

        // The last release is at most 0.03 s, 2880 samples at 96 kHz, well within the final 10000.
        EXPECT_FALSE (ours.isActive());
    }
}
