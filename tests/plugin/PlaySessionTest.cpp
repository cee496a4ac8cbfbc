#include "support/PlayCheck.h"
#include "support/PlaySeeds.h"

#include <gtest/gtest.h>

using vyr::test::PlayCheck;
using vyr::test::PlaySession;

// The play fuzzer's seeds, each a real way of playing (a chord with steals,
// blocks full of every kind of event, a drive ramp across a new
// prepareToPlay), through its checks: the reference model sample for sample,
// the output bound, no heap use, silence within the reported tail.
TEST (PlaySessions, SeedSessionsPassEveryCheck)
{
    for (const auto& [name, session] : vyr::test::playSeeds::all())
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (PlayCheck::check (session), "");
    }
}

// Whatever bytes the fuzzer hands over decode to a session a host could play:
// rates and promised block sizes in range, blocks no longer than the latest
// promise, events inside their blocks, channels 1 to 16, and a bounded
// amount of audio.
TEST (PlaySessions, AnyBytesDecodeToASessionAHostCouldPlay)
{
    juce::Random random (20261213);
    const auto rateInRange = [] (double hz) { return hz >= PlaySession::minRate && hz <= PlaySession::maxRate; };
    const auto sizeInRange = [] (int size)
    { return size >= PlaySession::minBlockSize && size <= PlaySession::maxBlockSize; };

    for (int trial = 0; trial < 3000; ++trial)
    {
        std::vector<std::uint8_t> bytes ((size_t) random.nextInt (1200));
        for (auto& b : bytes)
            b = (std::uint8_t) random.nextInt (256);

        SCOPED_TRACE ("trial " + std::to_string (trial));
        const auto session = PlaySession::decode (bytes.data(), bytes.size());
        ASSERT_TRUE (rateInRange (session.rate)) << session.rate;
        ASSERT_TRUE (sizeInRange (session.blockSize)) << session.blockSize;
        ASSERT_LE ((int) session.steps.size(), PlaySession::maxSteps);

        int promised = session.blockSize;
        long frames = 0;

        for (const auto& step : session.steps)
        {
            switch (step.kind)
            {
                case PlaySession::Step::Kind::block:
                    ASSERT_GE (step.size, 0);
                    ASSERT_LE (step.size, promised);
                    ASSERT_LE ((int) step.events.size(), PlaySession::maxEventsPerBlock);
                    frames += step.size;
                    for (const auto& event : step.events)
                    {
                        ASSERT_GE (event.offset, 0);
                        ASSERT_LT (event.offset, std::max (step.size, 1));
                        ASSERT_GE (event.channel, 1);
                        ASSERT_LE (event.channel, 16);
                        ASSERT_EQ (event.message().getChannel(), event.channel);
                    }
                    break;
                case PlaySession::Step::Kind::parameter:
                    ASSERT_GE (step.index, 0);
                    ASSERT_LT (step.index, 8);
                    break;
                case PlaySession::Step::Kind::program:
                    ASSERT_GE (step.index, -1);
                    ASSERT_LE (step.index, 4);
                    break;
                case PlaySession::Step::Kind::prepare:
                    ASSERT_TRUE (rateInRange (step.rate)) << step.rate;
                    ASSERT_TRUE (sizeInRange (step.size)) << step.size;
                    promised = step.size;
                    break;
            }
        }

        // The last block may take a session past the limit, never further.
        ASSERT_LT (frames, PlaySession::maxFrames + PlaySession::maxBlockSize);
    }
}

// Both ends of every range are reachable, so the fuzzer can play them.
TEST (PlaySessions, TheRangesEndsAreReachable)
{
    EXPECT_EQ (PlaySession::rateFor (0x8000), 8000.0);
    EXPECT_EQ (PlaySession::rateFor (0xffff), 384000.0);
    EXPECT_EQ (PlaySession::blockSizeFor (0), PlaySession::minBlockSize);
    EXPECT_EQ (PlaySession::blockSizeFor (PlaySession::maxBlockSize - PlaySession::minBlockSize),
               PlaySession::maxBlockSize);

    PlaySession::Step parameter;
    parameter.rawValue = 0;
    EXPECT_EQ (parameter.value(), 0.0f);
    parameter.rawValue = 0xffff;
    EXPECT_EQ (parameter.value(), 1.0f);
}

// The seeds decode to the sessions they were written from, so the committed
// corpus plays what support/PlaySeeds.h describes.
TEST (PlaySessions, SeedsDecodeToTheSessionsTheyWereWrittenFrom)
{
    for (const auto& [name, session] : vyr::test::playSeeds::all())
    {
        SCOPED_TRACE (name);
        const auto bytes = session.encode();
        const auto decoded = PlaySession::decode (bytes.data(), bytes.size());

        EXPECT_EQ (decoded.stereo, session.stereo);
        EXPECT_EQ (decoded.rate, session.rate);
        EXPECT_EQ (decoded.blockSize, session.blockSize);
        ASSERT_EQ (decoded.steps.size(), session.steps.size());

        for (size_t i = 0; i < session.steps.size(); ++i)
        {
            const auto &a = decoded.steps[i], &b = session.steps[i];
            SCOPED_TRACE ("step " + std::to_string (i));
            EXPECT_EQ (a.kind, b.kind);
            EXPECT_EQ (a.size, b.size);
            EXPECT_EQ (a.index, b.index);
            EXPECT_EQ (a.rawValue, b.rawValue);
            EXPECT_EQ (a.rate, b.rate);
            ASSERT_EQ (a.events.size(), b.events.size());
            for (size_t e = 0; e < a.events.size(); ++e)
                EXPECT_TRUE (a.events[e].message().getDescription() == b.events[e].message().getDescription() &&
                             a.events[e].offset == b.events[e].offset)
                    << "event " << e;
        }
    }
}
