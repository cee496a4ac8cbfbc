#include "render/OfflineRender.h"
#include "RenderTestSupport.h"

#include <sstream>

using namespace vyr::test;

namespace
{
// An instrument simple enough to predict sample for sample: while any note is
// held, and for `releaseSeconds` after the last one is let go, it plays its
// level on the left channel and half of it, negated, on the right. A program
// sets the level, the way a wrapper passes on a program change: at the next
// process call.
class ToyLevel final : public juce::HostedAudioProcessorParameter
{
public:
    float getValue() const override { return value; }
    void setValue (float newValue) override { value = newValue; }
    float getDefaultValue() const override { return 0.5f; }
    juce::String getName (int) const override { return "Level"; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }
    juce::String getParameterID() const override { return "level"; }

private:
    float value = 0.5f;
};

class ToyInstrument final : public juce::AudioPluginInstance
{
public:
    explicit ToyInstrument (bool hasOutput = true) :
        AudioPluginInstance (hasOutput ? BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true)
                                       : BusesProperties())
    {
        auto owned = std::make_unique<ToyLevel>();
        level = owned.get();
        addHostedParameter (std::move (owned));
    }

    ToyLevel* level;
    double releaseSeconds = 0.1;
    double reportedTail = 0.0;
    bool endless = false; // once struck, never falls silent
    bool released = false;

    const juce::String getName() const override { return "Toy"; }
    void fillInPluginDescription (juce::PluginDescription& d) const override { d.name = getName(); }

    void prepareToPlay (double rate, int) override
    {
        sampleRate = rate;
        held = 0;
        releaseLeft = 0;
        struck = false;
    }

    void releaseResources() override { released = true; }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        if (pendingProgram >= 0)
        {
            level->setValueNotifyingHost (programLevels[(size_t) pendingProgram]);
            pendingProgram = -1;
        }

        auto next = midi.begin();

        for (int s = 0; s < buffer.getNumSamples(); ++s)
        {
            for (; next != midi.end() && (*next).samplePosition == s; ++next)
            {
                const auto m = (*next).getMessage();
                if (m.isNoteOn())
                {
                    ++held;
                    struck = true;
                }
                else if (m.isNoteOff() && --held == 0)
                {
                    releaseLeft = (int) std::lround (releaseSeconds * sampleRate);
                }
            }

            const bool sounding = held > 0 || releaseLeft > 0 || (endless && struck);
            releaseLeft = held > 0 ? releaseLeft : juce::jmax (0, releaseLeft - 1);
            const float out = sounding ? level->getValue() : 0.0f;
            buffer.setSample (0, s, out);
            buffer.setSample (1, s, -0.5f * out);
        }
    }
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return reportedTail; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override { return (int) programLevels.size(); }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int index) override { pendingProgram = index; }
    const juce::String getProgramName (int index) override
    {
        return "Level " + juce::String (programLevels[(size_t) index]);
    }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    const std::vector<float> programLevels { 0.5f, 0.25f, 1.0f };
    int pendingProgram = -1;
    double sampleRate = 48000.0;
    int held = 0, releaseLeft = 0;
    bool struck = false;
};

juce::MidiMessageSequence notes (std::initializer_list<std::pair<double, double>> onsAndOffs)
{
    juce::MidiMessageSequence sequence;
    int note = 60;
    for (const auto& [on, off] : onsAndOffs)
    {
        sequence.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), on);
        sequence.addEvent (juce::MidiMessage::noteOff (1, note++), off);
    }
    sequence.updateMatchedPairs();
    return sequence;
}

class OfflineRender : public ::testing::Test
{
protected:
    ScratchFolder scratch;

    Wav render (ToyInstrument& toy, const juce::MidiMessageSequence& sequence, double rate, int blockSize,
                const rezudo::PluginSettings& settings = {})
    {
        const auto target = scratch.file ("out.wav");
        target.deleteFile();
        rezudo::WavOutput output (target, 32);
        std::ostringstream quiet;
        rezudo::RenderProgress progress (quiet, false);
        juce::String error;
        rezudo::EventReport events;

        EXPECT_TRUE (
            rezudo::renderToWav (toy, settings, sequence, { rate, blockSize }, output, progress, events, error))
            << error;
        EXPECT_EQ (events.moved + events.tooLarge, 0);
        EXPECT_TRUE (toy.released);
        return readWav (target).value_or (Wav {});
    }
};

// The sound spans sample [from, to) exactly, at the level given.
void expectSoundBetween (const Wav& wav, int from, int to, float level)
{
    ASSERT_EQ (wav.audio.getNumChannels(), 2);
    ASSERT_GE (wav.audio.getNumSamples(), to);

    for (int s = 0; s < wav.audio.getNumSamples(); ++s)
    {
        const float expected = s >= from && s < to ? level : 0.0f;
        ASSERT_EQ (wav.audio.getSample (0, s), expected) << "sample " << s;
        ASSERT_EQ (wav.audio.getSample (1, s), -0.5f * expected) << "sample " << s;
    }
}
} // namespace

// Notes sound from their own sample whatever the block size, and the file
// ends with the release, well before the 30 s bound an instrument that
// reports no tail gets.
TEST_F (OfflineRender, TheFileHoldsTheNotesOnTheirSamplesAndEndsWithTheRelease)
{
    const auto sequence = notes ({ { 0.2501, 0.7 }, { 0.5, 1.0 } });

    for (const int blockSize : { 512, 97, 13, 1, 16384 })
    {
        SCOPED_TRACE (blockSize);
        ToyInstrument toy;
        const auto wav = render (toy, sequence, 8000.0, blockSize);
        EXPECT_EQ (wav.sampleRate, 8000.0);
        EXPECT_EQ (wav.audio.getNumSamples(), 8800);
        expectSoundBetween (wav, 2001, 8000 + 800, 0.5f);
    }
}

// A MIDI event after the last sound still belongs to the piece: the file
// runs on in silence to it.
TEST_F (OfflineRender, TheFileRunsToTheLastEventEvenAfterTheSoundHasEnded)
{
    auto sequence = notes ({ { 0.1, 0.2 } });
    sequence.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 3.0);

    ToyInstrument toy;
    const auto wav = render (toy, sequence, 8000.0, 256);
    EXPECT_EQ (wav.audio.getNumSamples(), 24000);
    expectSoundBetween (wav, 800, 1600 + 800, 0.5f);
}

// An instrument that never falls silent is stopped by its reported tail, or
// by 30 s when it reports none, counted from the last event.
TEST_F (OfflineRender, AnEndlessSoundIsCutAtTheTail)
{
    struct Case
    {
        double reportedTail, expectedTail;
    };

    for (const auto& c : { Case { 1.5, 1.5 }, Case { 0.0, 30.0 }, Case { 600.0, 60.0 } })
    {
        SCOPED_TRACE (c.reportedTail);
        ToyInstrument toy;
        toy.endless = true;
        toy.reportedTail = c.reportedTail;
        const auto wav = render (toy, notes ({ { 0.0, 1.0 } }), 8000.0, 1000);

        // Whole blocks are written, so the file ends on the first block
        // boundary at or after the bound.
        EXPECT_EQ (wav.audio.getNumSamples(), (int) std::ceil ((1.0 + c.expectedTail) * 8000.0 / 1000.0) * 1000);
    }
}

// The program is passed on and settled before the parameter values are
// set, so a value given overrides the program's, and both reach the
// instrument before the first note.
TEST_F (OfflineRender, SettingsReachTheInstrumentBeforeTheFirstNoteAndValuesOverrideTheProgram)
{
    const auto sequence = notes ({ { 0.0, 0.5 } });

    {
        ToyInstrument toy;
        rezudo::PluginSettings settings;
        settings.program = 1;
        const auto wav = render (toy, sequence, 8000.0, 512, settings);
        expectSoundBetween (wav, 0, 4000 + 800, 0.25f);
    }

    {
        ToyInstrument toy;
        rezudo::PluginSettings settings;
        settings.program = 2;
        settings.parameters = { { toy.level, 0.75f } };
        const auto wav = render (toy, sequence, 8000.0, 512, settings);
        expectSoundBetween (wav, 0, 4000 + 800, 0.75f);
    }
}

TEST_F (OfflineRender, AnInstrumentWithoutOutputIsRefusedAndNothingIsWritten)
{
    ToyInstrument toy (false);
    rezudo::WavOutput output (scratch.file ("out.wav"), 24);
    std::ostringstream quiet;
    rezudo::RenderProgress progress (quiet, false);
    juce::String error;

    rezudo::EventReport events;
    EXPECT_FALSE (rezudo::renderToWav (toy, {}, notes ({ { 0.0, 0.5 } }), {}, output, progress, events, error));
    EXPECT_EQ (error, "the plug-in has no audio output");
    EXPECT_TRUE (scratch.fileNames().isEmpty());
}
