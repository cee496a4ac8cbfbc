#pragma once

namespace vyr::syn
{
// A linear attack / full sustain / linear release envelope that follows the
// framework's ADSR step for step (the same float arithmetic, the same state
// changes) for a sustain level of 1, where the decay stage never runs. Its
// state is open so that a bank of voices can step many envelopes together.
class AttackReleaseEnvelope
{
public:
    enum class State
    {
        idle,
        attack,
        sustain,
        release
    };

    // Takes effect at the next setParameters(), as in the framework's ADSR.
    void setSampleRate (double hz) noexcept
    {
        sampleRate = hz;
        ratesAreStale = true;
    }

    // Voices apply their settings at every render call, so the divisions are
    // only done again when a setting changed; the rates come out the same.
    void setParameters (float attackSeconds, float releaseSeconds) noexcept
    {
        if (ratesAreStale || attackSeconds != attack || releaseSeconds != release)
        {
            attack = attackSeconds;
            release = releaseSeconds;
            fullAttackRate = rate (attack);
            fullReleaseRate = rate (release);
            ratesAreStale = false;
        }

        recalculateRates();
    }

    void noteOn() noexcept
    {
        if (attackRate > 0.0f)
        {
            state = State::attack;
            return;
        }

        value = 1.0f;
        state = State::sustain;
    }

    void noteOff() noexcept
    {
        if (state == State::idle)
            return;

        if (release > 0.0f)
        {
            // Reaches zero in `release` seconds from wherever it is now.
            releaseRate = static_cast<float> (value / (release * sampleRate));
            state = State::release;
            return;
        }

        reset();
    }

    void reset() noexcept
    {
        value = 0.0f;
        state = State::idle;
    }

    float getNextSample() noexcept
    {
        switch (state)
        {
            case State::idle:
                return 0.0f;

            case State::attack:
                value += attackRate;

                if (value >= 1.0f)
                {
                    value = 1.0f;
                    state = State::sustain;
                }

                break;

            case State::sustain:
                value = 1.0f;
                break;

            case State::release:
                value -= releaseRate;

                if (value <= 0.0f)
                    reset();

                break;
        }

        return value;
    }

    bool isActive() const noexcept { return state != State::idle; }

    // The current level: what the latest step returned.
    float getValue() const noexcept { return value; }
    State getState() const noexcept { return state; }

private:
    float rate (float seconds) const noexcept
    {
        return seconds > 0.0f ? static_cast<float> (1.0f / (seconds * sampleRate)) : -1.0f;
    }

    void recalculateRates() noexcept
    {
        attackRate = fullAttackRate;
        releaseRate = fullReleaseRate;

        // Straight to full level, as the next step would give: a cut note
        // fades from the level the voice is sounding at.
        if (state == State::attack && attackRate <= 0.0f)
        {
            state = State::sustain;
            value = 1.0f;
        }
        else if (state == State::release && releaseRate <= 0.0f)
            reset();
    }

    double sampleRate = 44100.0;
    float attack = 0.1f, release = 0.1f;
    float attackRate = 0.0f, releaseRate = 0.0f;
    float fullAttackRate = 0.0f, fullReleaseRate = 0.0f;
    bool ratesAreStale = true;
    float value = 0.0f;
    State state = State::idle;
};
} // namespace vyr::syn
