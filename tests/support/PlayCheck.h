#pragma once

#include "support/PlaySession.h"
#include "support/ReferenceRun.h"

#include <array>
#include <bitset>
#include <cmath>
#include <sstream>
#include <string>

// Plays a session (support/PlaySession.h) through the processor, and the
// reference model beside it, the way a host would, and checks every block:
// finite samples within the bound the gain structure allows, no heap use on
// the audio thread, the same samples as the model. After the session every
// note is released and both pedals let go, and the output must then reach
// exact digital silence within the tail the processor reports. Used by the
// play fuzzer and by the tests that keep its findings.
namespace vyr::test
{
// The largest output magnitude the gain structure allows.
//
// The drive bounds the output whatever reaches it. Its curve output is the
// mean of tanh over the step from the previous argument to the current one
// (or tanh at their midpoint), so it lies in [-1, 1]; minus tanh(bias) and
// times 1 / tanh(g) with g = 1 + 23 * drive >= 1, and with the mix fixed at
// 1 (the dry sample is multiplied by 0):
//     |w| <= (1 + tanh 0.3) / tanh 1 = 1.6955.
// Everything before it only has to stay finite in the drive's ln cosh: eight
// voices, each with a cut note fading beside its current one, are 16 notes of
// at most 0.6 (velocity gain and envelope both at most 1) times the tone
// filter's peak response to three saws, |0.5 a + 0.5 b + 0.4 c| <= 1.4 (each
// saw within 1 while its step is below one cycle, within 2 above it: a note
// past the rate at 8 kHz), where the filter's impulse response sums to at most
// 2.21 in magnitude (Q = 0.56; largest at the 0.49 * rate cutoff limit), so
// below 16 * 0.6 * 1.4 * 2 * 2.21 = 59.4; the ensemble only mixes 0.4 of a
// sample with 0.6 of an interpolation between two earlier ones and adds no
// gain.
// The DC blocker after the drive, two first-order high-pass sections
// y[n] = x[n] - x[n-1] + R y[n-1] in series, amplifies a bounded input by at
// most the sum of the magnitudes of its impulse response: 2.2728 at 8 kHz, the
// lowest rate, falling towards 2.2707 as the rate rises (summed numerically
// for R = exp(-2 pi 10 / rate)). The volume is at most +6 dB, a gain of 1.9953,
// and its ramp runs between such gains.
//     1.6955 * 2.2728 * 1.9953 = 7.689
constexpr float playOutputBound = 7.69f;

// Samples of processor and model agree within this; an exact zero in either
// is an exact zero in both, except at the DC blocker's rest (below).
constexpr float playTolerance = 1.0e-6f;

// The DC blocker puts itself to rest at exactly zero once its input has been
// zero for two samples and both its sections are below 2^-30 (vyr/DcBlocker.h);
// the model has the same rule. But the drive's ln cosh differs from the
// model's std::log (std::cosh) by a few units in the last place, so the two
// blockers decay from states a rounding apart and can cross the threshold a
// sample or so apart: one side is then exactly 0 while the other still holds
// a residue below 2^-30 times the output gain (at most +6 dB, under 2). Only
// for such a sample is the zero comparison left out; the values still agree
// within the tolerance, and a blocker that never comes to rest fails the
// silence check.
constexpr float restResidue = 2.0f / 1073741824.0f;

class PlayCheck
{
public:
    // Empty when every check held, otherwise what failed first, where.
    static std::string check (const PlaySession& session)
    {
        PlayCheck playing (session);
        return playing.play();
    }

private:
    explicit PlayCheck (const PlaySession& s) :
        session (s), channels (s.stereo ? 2 : 1), run (s.rate, channels, s.blockSize), rate (s.rate),
        promised (s.blockSize)
    {
    }

    std::string play()
    {
        auto& processor = run.fixture.processor;

        for (const auto& step : session.steps)
        {
            switch (step.kind)
            {
                case PlaySession::Step::Kind::block:
                    for (const auto& event : step.events)
                    {
                        const auto message = event.message();
                        if (message.isNoteOn())
                            sounded[(size_t) message.getChannel() - 1].set ((size_t) message.getNoteNumber());
                        run.fixture.send (message, event.offset);
                    }
                    if (! block (step.size))
                        return failure;
                    break;

                case PlaySession::Step::Kind::parameter:
                    processor.getParameters()[step.index]->setValueNotifyingHost (step.value());
                    break;

                case PlaySession::Step::Kind::program:
                    processor.setCurrentProgram (step.index);
                    break;

                case PlaySession::Step::Kind::prepare:
                    rate = step.rate;
                    promised = step.size;
                    run.prepare (rate, promised);
                    break;
            }
        }

        return releaseAndWaitForSilence() ? std::string() : failure;
    }

    // Lets go of both pedals and every note that was played, on its own
    // channel, then renders blocks of the promised size until the output has
    // been exact silence long enough to stay so; it must have begun within
    // the tail the processor reports.
    bool releaseAndWaitForSilence()
    {
        for (int ch = 1; ch <= 16; ++ch)
        {
            run.fixture.send (juce::MidiMessage::controllerEvent (ch, 64, 0));
            run.fixture.send (juce::MidiMessage::controllerEvent (ch, 66, 0));
            for (int note = 0; note < 128; ++note)
                if (sounded[(size_t) ch - 1].test ((size_t) note))
                    run.fixture.send (juce::MidiMessage::noteOff (ch, note));
        }

        const long releasedAt = position;
        const auto tail = (long) std::ceil (run.fixture.processor.getTailLengthSeconds() * rate);

        // Once no voice sounds (no note, no fade), the ensemble's lines empty
        // after their length of silent input, the drive resting on its bias
        // gives exactly 0 for 0, and the DC blocker comes to rest two samples
        // into silence: this much silence after the voices stopped means the
        // output stays silent.
        const long settle = (long) (0.022 * rate) + 4 + 2;
        long idleSince = -1;

        while (position - releasedAt <= tail + settle + promised)
        {
            if (! block (promised))
                return false;

            if (idleSince < 0 && run.fixture.activeVoices() == 0 && ! anyVoiceFading())
                idleSince = position;

            if (idleSince >= 0 && position - idleSince >= settle && zerosSince >= 0 && position - zerosSince >= settle)
            {
                if (zerosSince - releasedAt <= tail)
                    return true;

                return fail ("exact silence began " + std::to_string (zerosSince - releasedAt) +
                             " samples after every note was released, past the reported tail of " +
                             std::to_string (tail));
            }
        }

        return fail ("no exact silence within the reported tail of " + std::to_string (tail) +
                     " samples after every note was released (voices still sounding: " +
                     std::to_string (run.fixture.activeVoices()) + ")");
    }

    bool anyVoiceFading()
    {
        for (int v = 0; v < run.fixture.processor.synth.getNumVoices(); ++v)
            if (run.fixture.voice (v).isFading())
                return true;
        return false;
    }

    // One block through processor and model, and every check on it.
    bool block (int numSamples)
    {
        run.renderBlock (numSamples);
        const auto& log = run.fixture.log();
        const auto& out = run.fixture.hostBuffer();
        const long start = position;
        position += numSamples;
        ++blocks;

        if (log.allocations != 0 || log.deallocations != 0)
            return fail (std::to_string (log.allocations) + " allocation(s) and " + std::to_string (log.deallocations) +
                         " deallocation(s) inside processBlock");

        for (int i = 0; i < numSamples; ++i)
        {
            bool frameIsZero = true;

            for (int ch = 0; ch < channels; ++ch)
            {
                const float shipped = out.getSample (ch, i);
                const float expected = run.expected.getSample (ch, i);

                if (! std::isfinite (shipped))
                    return fail (at (start + i, ch) + "a sample is not finite");

                if (std::abs (shipped) > playOutputBound)
                    return fail (at (start + i, ch) + "|" + show (shipped) + "| is above the bound " +
                                 show (playOutputBound));

                const bool restingApart = (shipped == 0.0f && std::abs (expected) < restResidue) ||
                                          (expected == 0.0f && std::abs (shipped) < restResidue);

                if (! (std::abs (shipped - expected) <= playTolerance) ||
                    ((shipped == 0.0f) != (expected == 0.0f) && ! restingApart))
                    return fail (at (start + i, ch) + "the processor gives " + show (shipped) + ", the model " +
                                 show (expected));

                frameIsZero = frameIsZero && shipped == 0.0f;
            }

            if (! frameIsZero)
                zerosSince = -1;
            else if (zerosSince < 0)
                zerosSince = start + i;
        }

        return true;
    }

    std::string at (long frame, int ch) const
    {
        return "block " + std::to_string (blocks) + ", sample " + std::to_string (frame) + ", channel " +
               std::to_string (ch) + " (" + std::to_string ((int) rate) + " Hz): ";
    }

    static std::string show (float x)
    {
        std::ostringstream s;
        s.precision (9);
        s << x;
        return s.str();
    }

    bool fail (std::string what)
    {
        failure = std::move (what);
        return false;
    }

    const PlaySession& session;
    const int channels;
    ReferenceRun run;
    double rate;
    int promised;

    long position = 0, blocks = 0;
    long zerosSince = -1; // first frame of the current run of silent frames
    std::array<std::bitset<128>, 16> sounded;
    std::string failure;
};
} // namespace vyr::test
