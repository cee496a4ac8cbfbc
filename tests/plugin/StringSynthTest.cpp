#include "plugin/StringVoice.h"
#include "support/ProbeVoice.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>

using namespace vyr::test;

namespace
{
// Counts the samples it is asked to render. As large as a string voice, so
// that the allocator can hand it the memory of one just removed.
struct CountingVoice : ProbeVoice
{
    using juce::SynthesiserVoice::renderNextBlock;
    void renderNextBlock (juce::AudioBuffer<float>&, int, int numSamples) override { rendered += numSamples; }

    int rendered = 0;
    std::array<std::byte, sizeof (StringVoice) - sizeof (ProbeVoice) - sizeof (int)> padding {};
};
static_assert (sizeof (CountingVoice) == sizeof (StringVoice));
} // namespace

// The voices can change between blocks through the framework's own calls. A
// voice that is not a string voice renders itself, every sample once, as in
// the framework, even in the place, and at the very address, of a string voice
// that was just removed: nothing known about the old voice may outlive it.
TEST (StringSynth, AnotherVoiceInARemovedStringVoicesPlaceRendersItself)
{
    ProcessorFixture f;
    f.noteOn (60, 100);
    f.renderVoices (1024);

    auto& synth = f.processor.synth;
    const int last = synth.getNumVoices() - 1;
    ASSERT_NE (synth.getVoice (last)->getCurrentlyPlayingNote(), 60);
    synth.removeVoice (last);
    auto* other = new CountingVoice();
    synth.addVoice (other);
    ASSERT_EQ (synth.getVoice (last), other);

    const auto played = f.renderVoices (1024);
    EXPECT_EQ (other->rendered, 1024);
    EXPECT_GT (played.peak, 0.05f); // the held note plays on
}
