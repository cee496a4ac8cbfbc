// libFuzzer target: whatever a host plays, the processor must stay finite,
// bounded, free of heap use on the audio thread, equal to the reference
// model sample for sample, and silent within its reported tail once every
// note is let go. The bytes are a session (support/PlaySession.h); the checks
// are support/PlayCheck.h, which the plug-in tests also run on the inputs
// this target has found.

#include "support/PlayCheck.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never destroyed: libFuzzer leaves through exit(), and tearing the
    // framework down under its feet is not what is being tested.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // A fresh processor and model for every input, so a finding replays alone.
    const auto session = vyr::test::PlaySession::decode (data, size);
    const auto failure = vyr::test::PlayCheck::check (session);

    if (! failure.empty())
    {
        std::fprintf (stderr, "vyr_fuzz_play: %s\n", failure.c_str());
        std::abort();
    }

    return 0;
}
