#pragma once

#include <algorithm>
#include <cmath>

namespace vyr
{
// A setting that moves to each new target in a straight line over a fixed
// number of steps (one per sample frame), so that turning a control never
// makes the sound jump: the chorus depth, the drive's gain and mix, the
// output volume.
//
// The arithmetic is the framework's linear SmoothedValue<float>, operation
// for operation (one step is (target - current) / steps, added each frame,
// and the last frame lands on the target itself), because the sound is
// defined by it: a glide that rounded differently would change the output.
class Glide
{
public:
    explicit Glide (float initialValue = 0.0f) noexcept : current (initialValue), target (initialValue) {}

    // A glide takes floor(seconds * sampleRate) steps. Any glide under way
    // ends at its target.
    void prepare (double sampleRate, double seconds) noexcept
    {
        stepsPerGlide = static_cast<int> (std::floor (seconds * sampleRate));
        jumpTo (target);
    }

    // Glides from where it stands to the new target. The same target again
    // leaves a glide under way alone; with no steps to take it jumps.
    void setTarget (float newTarget) noexcept
    {
        if (newTarget == target)
            return;

        if (stepsPerGlide <= 0)
        {
            jumpTo (newTarget);
            return;
        }

        target = newTarget;
        stepsLeft = stepsPerGlide;
        step = (target - current) / static_cast<float> (stepsLeft);
    }

    // Stands at the value at once, with nothing left to glide.
    void jumpTo (float value) noexcept
    {
        current = target = value;
        stepsLeft = 0;
    }

    bool isAtTarget() const noexcept { return stepsLeft <= 0; }
    float getCurrent() const noexcept { return current; }
    float getTarget() const noexcept { return target; }

    // Takes one step and returns the value it reaches.
    float next() noexcept
    {
        if (isAtTarget())
            return target;

        --stepsLeft;
        current = isAtTarget() ? target : current + step;
        return current;
    }

    // numSteps steps, each value in turn into `values`.
    void next (float* values, int numSteps) noexcept
    {
        if (isAtTarget())
        {
            std::fill_n (values, numSteps, target);
            return;
        }

        for (int i = 0; i < numSteps; ++i)
            values[i] = next();
    }

    // numSteps steps with nothing to show for them. Taken one by one: a
    // single multiplied jump would round differently from the steps a
    // sounding block takes, and the two must agree.
    void skip (int numSteps) noexcept
    {
        for (int i = 0; i < numSteps && ! isAtTarget(); ++i)
            next();
    }

private:
    float current, target;
    float step = 0.0f;
    int stepsLeft = 0;
    int stepsPerGlide = 0;
};
} // namespace vyr
