#include "support/PlaySeeds.h"
#include "support/ProcessorFixture.h"
#include "support/VectorTargets.h"
#include "tools/render/DemoPhrase.h"

#include "SoundFingerprints.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

using namespace vyr::test;

// Speed work must not move a single bit of the sound, and neither may the
// compiler, the vector target or the host's block size: this renders the
// demo phrase at three block sizes and the play sessions, on every vector
// target this processor runs, and compares a hash of every output bit with
// the one fingerprint per piece in SoundFingerprints.h, which the GCC and the
// clang builds share. A change meant to change the sound updates the table in
// the same commit (a failure prints what this build renders).
namespace
{
// FNV-1a over the bit patterns of every sample, channel after channel.
std::uint64_t fingerprintOf (const Rendered& rendered)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const auto& channel : rendered.audio)
    {
        for (const float sample : channel)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &sample, sizeof bits);
            for (int byte = 0; byte < 4; ++byte)
            {
                hash ^= (bits >> (8 * byte)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    }
    return hash;
}

// The renderer's demo phrase as rezudo-render plays it at 48 kHz: each event
// on its nearest sample, blocks of one size, and a second past the last event.
Rendered renderDemo (int blockSize)
{
    constexpr double rate = 48000.0;
    ProcessorFixture fixture (rate, blockSize);
    const auto phrase = rezudo::demoPhrase();

    for (const auto* held : phrase)
        fixture.send (held->message, (int) std::llround (held->message.getTimeStamp() * rate));

    return fixture.render ((int) std::llround ((phrase.getEndTime() + 1.0) * rate));
}

// A play session's steps as a host would make them, its own blocks and all.
Rendered renderSession (const PlaySession& session)
{
    ProcessorFixture fixture (session.rate, session.blockSize, session.stereo ? 2 : 1);
    Rendered out;
    out.audio.resize (session.stereo ? 2 : 1);

    for (const auto& step : session.steps)
    {
        switch (step.kind)
        {
            case PlaySession::Step::Kind::block:
                for (const auto& event : step.events)
                    fixture.send (event.message(), event.offset);
                out.append (fixture.renderBlock (step.size));
                break;
            case PlaySession::Step::Kind::parameter:
                fixture.processor.getParameters()[step.index]->setValueNotifyingHost (step.value());
                break;
            case PlaySession::Step::Kind::program:
                fixture.processor.setCurrentProgram (step.index);
                break;
            case PlaySession::Step::Kind::prepare:
                fixture.prepare (step.rate, step.size);
                break;
        }
    }

    return out;
}

std::string hex (std::uint64_t value)
{
    char text[24];
    std::snprintf (text, sizeof text, "0x%016" PRIx64, value);
    return text;
}
} // namespace

TEST (SoundFingerprint, EveryBitOfTheDemoAndTheSeedSessionsIsAsBefore)
{
    std::map<std::string, std::uint64_t> expected;
    for (const auto& row : soundFingerprints)
        expected[row.piece] = row.fingerprint;

    std::map<std::string, std::uint64_t> first; // each piece as the first target rendered it
    const auto compare = [&] (const std::string& piece, const std::string& how, const Rendered& rendered)
    {
        // A fault that silenced everything would otherwise match itself.
        ASSERT_GT (rendered.peak, 0.01f) << piece << ", " << how;
        const auto actual = fingerprintOf (rendered);
        first.emplace (piece, actual);

        const auto found = expected.find (piece);
        if (found == expected.end())
            ADD_FAILURE() << piece << ": no fingerprint on record";
        else
            EXPECT_EQ (hex (actual), hex (found->second)) << piece << ", " << how;
    };

    forEachVectorTarget (
        [&] (const std::string&)
        {
            for (const int blockSize : { 512, 37, 1 })
                compare ("demo", "blocks of " + std::to_string (blockSize), renderDemo (blockSize));

            for (const auto& [name, session] : playSeeds::all())
                compare ("seed " + name, "its own blocks", renderSession (session));
        });

    if (HasFailure())
    {
        std::cout << "What this build renders first, for SoundFingerprints.h:\n";
        for (const auto& [piece, fingerprint] : first)
            std::cout << "    { \"" << piece << "\", " << hex (fingerprint) << "ull },\n";
    }
}
