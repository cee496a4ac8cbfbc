#include "support/AllocationCounter.h"
#include "support/ProbeVoice.h"
#include "support/ProcessorFixture.h"
#include "support/ProcessorSupport.h"

#include <memory>
#include <vector>

using namespace vyr::test;

// The audio thread must never touch the heap: an allocation can block on the
// allocator's lock for an unbounded time and glitch the host's audio.
TEST (RealTimeSafety, ProcessBlockNeverAllocatesEvenWhileStealingAndAutomating)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        ProcessorFixture f (48000.0, 512, channels);
        juce::Random random (7);

        for (int block = 0; block < 400; ++block)
        {
            // Host-side work, outside the audio callback: automation of every
            // parameter (envelope times kept short, so voices keep ending and
            // being stolen) and the on-screen keyboard.
            for (const auto& row : parameterTable)
                setParameter (f.processor, row.id, automationValue (row, random.nextFloat(), 0.2f));
            if (block % 5 == 0)
                f.processor.keyboardState.noteOn (1, 40 + block % 30, 0.8f);
            if (block % 7 == 0)
                f.processor.keyboardState.noteOff (1, 40 + (block + 10) % 30, 0.0f);

            // Ten notes per block on top: all eight voices busy, constant stealing.
            for (int n = 0; n < 10; ++n)
                f.noteOn (30 + (block * 10 + n) % 80, 100, (n * 50) % 512, 1 + n % 16);
            f.noteOff (30 + (block * 10) % 80, 500);

            f.renderBlock (512);
        }

        EXPECT_EQ (f.log().allocations, 0u);
        EXPECT_EQ (f.log().deallocations, 0u);
        EXPECT_GT (f.hostBuffer().getMagnitude (0, 512), 0.0f); // it really played
    }
}

// Guards the test above against a count that sees nothing: a voice that
// allocates while it renders shows up in what the fixture counts inside
// processBlock, through operator new and through malloc, which the
// framework's HeapBlock and Array use.
TEST (RealTimeSafety, TheCounterSeesAllocationsInsideProcessBlock)
{
    // Sounding all the time, as if it held a note, so every block renders it.
    struct AllocatingVoice : ProbeVoice
    {
        explicit AllocatingVoice (bool viaMalloc) : useMalloc (viaMalloc) {}

        bool isVoiceActive() const override { return true; }
        using juce::SynthesiserVoice::renderNextBlock;
        void renderNextBlock (juce::AudioBuffer<float>&, int, int) override
        {
            // Kept, so that the compiler cannot leave the allocation out.
            if (useMalloc)
                heapBlock.malloc (100);
            else
                scratch = std::make_unique<std::vector<float>> (100);
        }

        bool useMalloc;
        std::unique_ptr<std::vector<float>> scratch;
        juce::HeapBlock<float> heapBlock;
    };

    for (bool viaMalloc : { false, true })
    {
        SCOPED_TRACE (viaMalloc ? "malloc" : "operator new");
        ProcessorFixture f (48000.0, 64, 2);
        f.renderBlock (64);
        ASSERT_EQ (f.log().allocations, 0u);

        f.processor.synth.addVoice (new AllocatingVoice (viaMalloc));
        f.render (3 * 64);
        EXPECT_GE (f.log().allocations, 2u);
        EXPECT_GE (f.log().deallocations, 2u);
    }
}

TEST (RealTimeSafety, DenormalsAreFlushedDuringTheBlockAndRestoredAfter)
{
    // A sound that records the floating-point mode the voices run in.
    struct ModeProbe : ProbeVoice
    {
        using juce::SynthesiserVoice::renderNextBlock;
        void renderNextBlock (juce::AudioBuffer<float>&, int, int) override
        {
            volatile float tiny = 1.0e-38f;
            flushed = (tiny * 1.0e-3f) == 0.0f;
        }
        bool flushed = false;
    };

    ProcessorFixture f (48000.0, 64, 2);
    auto* probe = new ModeProbe();
    f.processor.synth.addVoice (probe);
    f.noteOn (60, 127); // lands on a string voice; the probe renders regardless

    f.renderBlock (64);
    EXPECT_TRUE (probe->flushed);

    volatile float tiny = 1.0e-38f;
    EXPECT_NE (tiny * 1.0e-3f, 0.0f); // the host's mode is back
}
