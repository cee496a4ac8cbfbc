#include "plugin/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorSupport.h"

using namespace vyr::test;

// The audio thread must never touch the heap: an allocation can block on the
// allocator's lock for an unbounded time and glitch the host's audio.
TEST (RealTimeSafety, ProcessBlockNeverAllocatesEvenWhileStealingAndAutomating)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        StringProcessor processor;
        ASSERT_TRUE (setOutputChannels (processor, channels));

        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (channels, 512);
        juce::MidiBuffer midi;
        midi.ensureSize (8192); // hosts hand over a preallocated MIDI buffer
        juce::Random random (7);

        std::size_t allocations = 0, deallocations = 0;

        for (int block = 0; block < 400; ++block)
        {
            // Host-side work, outside the audio callback: automation of every
            // parameter (envelope times kept short, so voices keep ending and
            // being stolen) and the on-screen keyboard.
            for (const auto& row : parameterTable)
                setParameter (processor, row.id, automationValue (row, random.nextFloat(), 0.2f));
            if (block % 5 == 0)
                processor.keyboardState.noteOn (1, 40 + block % 30, 0.8f);
            if (block % 7 == 0)
                processor.keyboardState.noteOff (1, 40 + (block + 10) % 30, 0.0f);

            // Ten notes per block on top: all eight voices busy, constant stealing.
            for (int n = 0; n < 10; ++n)
                midi.addEvent (juce::MidiMessage::noteOn (1 + n % 16, 30 + (block * 10 + n) % 80, (juce::uint8) 100),
                               (n * 50) % 512);
            midi.addEvent (juce::MidiMessage::noteOff (1, 30 + (block * 10) % 80), 500);

            {
                ScopedAllocationCounter counter;
                processor.processBlock (buffer, midi);
                allocations += counter.allocations();
                deallocations += counter.deallocations();
            }

            midi.clear();
        }

        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (deallocations, 0u);
        EXPECT_GT (buffer.getMagnitude (0, 512), 0.0f); // it really played
    }
}

TEST (RealTimeSafety, TheCounterSeesAllocations)
{
    // Guards the test above against a counter that counts nothing.
    ScopedAllocationCounter counter;
    auto p = std::make_unique<std::vector<float>> (100);
    p.reset();
    EXPECT_GE (counter.allocations(), 2u);
    EXPECT_GE (counter.deallocations(), 2u);
}

TEST (RealTimeSafety, DenormalsAreFlushedDuringTheBlockAndRestoredAfter)
{
    // A sound that records the floating-point mode the voices run in.
    struct ModeProbe : juce::SynthesiserVoice
    {
        bool canPlaySound (juce::SynthesiserSound*) override { return true; }
        void startNote (int, float, juce::SynthesiserSound*, int) override {}
        void stopNote (float, bool) override {}
        void pitchWheelMoved (int) override {}
        void controllerMoved (int, int) override {}
        using juce::SynthesiserVoice::renderNextBlock;
        void renderNextBlock (juce::AudioBuffer<float>&, int, int) override
        {
            volatile float tiny = 1.0e-38f;
            flushed = (tiny * 1.0e-3f) == 0.0f;
        }
        bool flushed = false;
    };

    StringProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    auto* probe = new ModeProbe();
    processor.synth.addVoice (probe);
    processor.synth.noteOn (1, 60, 1.0f); // lands on a string voice; the probe renders regardless

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (probe->flushed);

    volatile float tiny = 1.0e-38f;
    EXPECT_NE (tiny * 1.0e-3f, 0.0f); // the host's mode is back
}
