/*
 * Checks Glide against juce::SmoothedValue<float> by driving both through one script of targets,
 * jumps, resets and stepping, at several sample rates and glide lengths. Stepping comes in three
 * forms: single values, filled runs and skips. After every script step the current value, target
 * and smoothing state must agree bit for bit. A second test checks that a 20 ms glide at 48 kHz
 * lands exactly on its target at its last step.
 */
#include "vyr/Glide.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <vector>

using vyr::Glide;

// The sound was defined with the framework's linear smoothing; every value a
// glide gives, whichever way it is stepped, must be the framework's to the
// bit: new targets mid-glide, the same target again, jumps, a glide length
// of zero steps, skipping and filling runs across a glide's end.
TEST (Glide, StepsExactlyAsTheFrameworkSmoothingDoes)
{
    struct Step
    {
        enum Kind
        {
            prepare,
            target,
            jump,
            step,
            fill,
            skip
        } kind;
        float value = 0.0f;
        int count = 0;
    };

    // The steps run in order and carry state from one to the next; the first target and steps come
    // before any prepare call.
    const std::vector<Step> script = {
        { Step::target, 0.7f },  { Step::step, 0, 10 },   { Step::prepare },         { Step::target, 0.7f },
        { Step::step, 0, 300 },  { Step::target, 0.7f },  // the same target: the glide goes on
        { Step::fill, 0, 200 },  { Step::target, -3.1f }, // a new one mid-glide starts from where it stands
        { Step::fill, 0, 2000 }, { Step::fill, 0, 17 },   { Step::target, 11.0f },   { Step::skip, 0, 333 },
        { Step::step, 0, 5 },    { Step::skip, 0, 5000 }, { Step::target, 1.0e-3f }, { Step::jump, 2.5f },
        { Step::step, 0, 3 },    { Step::target, 0.0f },  { Step::prepare }, // ends the glide at its target
        { Step::fill, 0, 40 },   { Step::target, 1.0f },  { Step::fill, 0, 5000 },
    };

    for (double sampleRate : { 44100.0, 48000.0, 22050.0, 10.0 })
    {
        for (double seconds : { 0.02, 0.0, 0.5 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, " << seconds << " s");
            juce::SmoothedValue<float> framework { 0.25f };
            Glide ours { 0.25f };
            std::vector<float> values;
            int compared = 0;

            for (const auto& s : script)
            {
                switch (s.kind)
                {
                    case Step::prepare:
                        framework.reset (sampleRate, seconds);
                        ours.prepare (sampleRate, seconds);
                        break;
                    case Step::target:
                        framework.setTargetValue (s.value);
                        ours.setTarget (s.value);
                        break;
                    case Step::jump:
                        framework.setCurrentAndTargetValue (s.value);
                        ours.jumpTo (s.value);
                        break;
                    case Step::step:
                        for (int i = 0; i < s.count; ++i, ++compared)
                            ASSERT_EQ (ours.next(), framework.getNextValue()) << "value " << compared;
                        break;
                    case Step::fill:
                        // Prefilling with -99 makes any slot the fill leaves unwritten fail the
                        // comparison, since no scripted value is near it.
                        values.assign ((size_t) s.count, -99.0f);
                        ours.next (values.data(), s.count);
                        for (int i = 0; i < s.count; ++i, ++compared)
                            ASSERT_EQ (values[(size_t) i], framework.getNextValue()) << "value " << compared;
                        break;
                    case Step::skip:
                        // Glide skips the run in one call while the framework is stepped value by
                        // value; only the state checks below compare the two.
                        ours.skip (s.count);
                        for (int i = 0; i < s.count; ++i)
                            framework.getNextValue();
                        break;
                }

                // These run after every script step, including prepare, target and jump steps that
                // produce no values.
                ASSERT_EQ (ours.getCurrent(), framework.getCurrentValue()) << "after value " << compared;
                ASSERT_EQ (ours.getTarget(), framework.getTargetValue()) << "after value " << compared;
                // Being at the target must match the framework no longer smoothing.
                ASSERT_EQ (ours.isAtTarget(), ! framework.isSmoothing()) << "after value " << compared;
            }
        }
    }
}

TEST (Glide, ReachesTheTargetOnTheLastOfItsStepsAndStaysThere)
{
    Glide glide { 1.0f };
    // 48000 × 0.02 = 960 steps; rising from 1 to 3 takes 2/960 per step, so after 480 steps the
    // value is about 2.0.
    glide.prepare (48000.0, 0.02); // 960 steps

    glide.setTarget (3.0f);
    glide.skip (480);
    EXPECT_NEAR (glide.getCurrent(), 2.0f, 1.0e-4f);
    EXPECT_FALSE (glide.isAtTarget());

    // 480 + 479 = 959 steps leaves one to go, so the value is still short of 3 and the next step
    // must give exactly 3.
    glide.skip (479);
    EXPECT_FALSE (glide.isAtTarget());
    EXPECT_LT (glide.getCurrent(), 3.0f);

    EXPECT_EQ (glide.next(), 3.0f);
    EXPECT_TRUE (glide.isAtTarget());
    EXPECT_EQ (glide.next(), 3.0f);
}
