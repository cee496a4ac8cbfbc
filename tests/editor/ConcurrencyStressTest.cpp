#include "EditorFixture.h"

#include "support/BufferMatch.h"
#include "support/ProcessorSupport.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

using namespace vyr::test;

namespace
{
// Long enough for every pair of threads to meet many times, short enough for
// every run of the suite; the sanitizer runs use the same wall time.
constexpr auto stressTime = std::chrono::seconds (3);

void click (juce::Component& c, juce::Point<float> where, bool down)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), where,
                              down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(), 1.0f, 0.0f, 0.0f,
                              0.0f, 0.0f, &c, &c, now, where, now, 1, false);
    if (down)
        c.mouseDown (e);
    else
        c.mouseUp (e);
}
// A host's threads all at once: the audio thread renders continuously with
// MIDI, one thread automates parameters, one saves and restores the state, the
// message thread opens and closes the editor, plays its keyboard and picks
// programs in its selector, and (optionally) a host thread selects programs. Nothing may crash, no block may be
// non-finite or unbounded, no parameter may leave its range, and afterwards the saved state must restore exactly. Run
// under ThreadSanitizer, this is also the test that proves the threads share nothing unguarded.
void runStress (bool programsFromAHostThread)
{
    StringProcessor processor;
    const auto openEditor = [&processor]
    { return std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditorIfNeeded()); };

    processor.prepareToPlay (48000.0, 256);
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), numParameters);

    std::atomic<bool> stop { false };
    std::atomic<int> badBlocks { 0 }, outOfRange { 0 }, soundingBlocks { 0 }, blocks { 0 };
    std::atomic<int> programChanges { 0 }, stateRoundTrips { 0 }, badRestores { 0 };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            midi.ensureSize (4096);
            juce::Random random (1);

            while (! stop.load())
            {
                for (int e = 0; e < 4; ++e)
                {
                    const int note = 36 + random.nextInt (60);
                    midi.addEvent (random.nextBool() ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100)
                                                     : juce::MidiMessage::noteOff (1, note),
                                   random.nextInt (256));
                }

                processor.processBlock (buffer, midi);
                midi.clear();

                if (! finiteAndWithin (buffer, saneBound))
                    ++badBlocks;
                if (buffer.getMagnitude (0, 256) > 0.01f)
                    ++soundingBlocks;
                if (! parametersInRange (processor))
                    ++outOfRange;
                ++blocks;
            }
        });

    std::thread automation (
        [&]
        {
            juce::Random random (2);
            while (! stop.load())
            {
                auto* p = parameters[random.nextInt (parameters.size())];
                const int pick = random.nextInt (8);
                p->setValueNotifyingHost (pick == 0 ? -0.5f : pick == 1 ? 1.5f : random.nextFloat());
                std::this_thread::yield();
            }
        });

    std::thread programs (
        [&]
        {
            juce::Random random (3);
            while (programsFromAHostThread && ! stop.load())
            {
                processor.setCurrentProgram (random.nextInt (processor.getNumPrograms()));
                ++programChanges;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    std::thread state (
        [&]
        {
            juce::MemoryBlock earlier;
            while (! stop.load())
            {
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
                if (saved.isEmpty())
                    ++badRestores;

                // Alternate between the state just saved and an older one.
                const auto& restore = earlier.isEmpty() || (stateRoundTrips.load() % 2 == 0) ? saved : earlier;
                processor.setStateInformation (restore.getData(), (int) restore.getSize());
                earlier = saved;
                ++stateRoundTrips;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    // This thread is the message thread: the editor comes and goes, and its
    // keyboard is played with the mouse while it is open.
    int editorsOpened = 0, keysPlayed = 0;
    const auto end = std::chrono::steady_clock::now() + stressTime;
    juce::Random random (4);

    while (std::chrono::steady_clock::now() < end)
    {
        auto editor = openEditor();
        EditorView view (*editor);
        ++editorsOpened;
        ASSERT_NE (view.keyboard, nullptr);

        for (int k = 0; k < 3; ++k)
        {
            const int note = 48 + random.nextInt (24);
            const auto key = view.keyboard->getRectangleForKey (note);
            const auto where = juce::Point<float> (key.getCentreX(), key.getY() + key.getHeight() * 0.8f);
            click (*view.keyboard, where, true);
            pumpMessages (3);
            click (*view.keyboard, where, false);
            ++keysPlayed;
        }

        if (view.presets != nullptr && random.nextInt (3) == 0)
        {
            ++programChanges;
            view.presets->setSelectedId (1 + random.nextInt (view.presets->getNumItems()), juce::sendNotificationSync);
        }

        pumpMessages (5);
        editor.reset();
    }

    stop = true;
    for (auto* t : { &audio, &automation, &programs, &state })
        t->join();

    // Every thread really ran alongside the others.
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (soundingBlocks.load(), 10);
    EXPECT_GT (programChanges.load(), 2);
    EXPECT_GT (stateRoundTrips.load(), 10);
    EXPECT_GT (editorsOpened, 5);
    EXPECT_GT (keysPlayed, 15);

    EXPECT_EQ (badBlocks.load(), 0);
    EXPECT_EQ (outOfRange.load(), 0);
    EXPECT_EQ (badRestores.load(), 0);
    EXPECT_TRUE (parametersInRange (processor));

    // Let the message thread deliver what the other threads left queued.
    pumpMessages (50);

    // Settled, the state saved now restores exactly into a fresh instance and
    // saves back to the same bytes.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    StringProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());

    // Tone's 0.0001 Hz grid is finer than a float resolves at its upper
    // frequencies, so a tone value may come back one float step away (see
    // StateRestoreExactness); everything else restores exactly.
    const auto after = naturalValues (fresh);
    for (const auto& [id, before] : naturalValues (processor))
    {
        if (id == "tone")
            EXPECT_NEAR (after.at (id), before, before * 1.0e-6f);
        else
            EXPECT_EQ (after.at (id), before) << id;
    }
}
} // namespace

TEST (ConcurrencyStress, AudioAutomationStateAndTheEditorAtOnce)
{
    // Programs are chosen on the message thread only, through the editor's
    // selector, as a user does.
    runStress (false);
}

TEST (ConcurrencyStress, AHostThreadSelectingProgramsAsWell)
{
    runStress (true);
}
