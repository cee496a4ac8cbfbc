#include "HostDriver.h"

#include "plugin/StringVoice.h"

#include <vector>

using namespace vyr::test;

namespace
{
const double sampleRates[] = { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 };

// Renders at least `seconds` of audio in blocks of `blockSize`, delivering
// `midi` with the first block.
void renderFor (StringProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, double rate,
                double seconds, BlockLog& log)
{
    const auto target = (int) std::ceil (seconds * rate);
    for (int done = 0; done < target; done += buffer.getNumSamples())
    {
        processChecked (processor, buffer, midi, log);
        midi.clear();
    }
}

// Renders until every voice is idle, the ensemble lines have run dry (18 ms
// at most) and the DC blocker has come to rest (about 0.4 s), then returns
// whether the next block is exact silence.
bool endsInExactSilence (StringProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                         double rate, BlockLog& log)
{
    const auto limit = (int) (2.0 * rate);
    int waited = 0;
    while (activeVoices (processor) > 0 && waited < limit)
    {
        processChecked (processor, buffer, midi, log);
        midi.clear();
        waited += buffer.getNumSamples();
    }

    EXPECT_EQ (activeVoices (processor), 0) << "voices still sounding two seconds after release";
    renderFor (processor, buffer, midi, rate, 0.8, log);
    processChecked (processor, buffer, midi, log);
    return exactSilence (buffer) && processor.meterLevels[1].load() == 0.0f;
}
} // namespace

// Every sample rate a host may run at, every block size it may hand over,
// mono and stereo: a chord from the lowest to the highest MIDI note sounds,
// stays finite and bounded, and after release the output is exact silence.
TEST (ExtremeSettings, EveryRateBlockSizeAndLayoutSoundsBoundedAndEndsInSilence)
{
    for (const double rate : sampleRates)
        for (const int blockSize : { 1, 7, 64, 4096, 8192 })
            for (const int channels : { 1, 2 })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (blockSize) + ", channels " +
                              juce::String (channels));
                auto processor = makeProcessor (channels);
                setParameter (*processor, "attack", 0.01f);
                setParameter (*processor, "release", 0.01f);
                processor->prepareToPlay (rate, blockSize);

                juce::AudioBuffer<float> buffer (channels, blockSize);
                juce::MidiBuffer midi;
                midi.ensureSize (4096);
                BlockLog log;

                for (const int note : { 0, 36, 60, 84, 108, 127 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
                renderFor (*processor, buffer, midi, rate, 0.01, log); // past the attack
                BlockLog held;
                renderFor (*processor, buffer, midi, rate, 0.04, held);
                EXPECT_GT (held.peak, 0.05f) << "the chord did not sound";

                for (const int note : { 0, 36, 60, 84, 108, 127 })
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);

                EXPECT_TRUE (endsInExactSilence (*processor, buffer, midi, rate, log));
                log.expectHealthy();
                held.expectHealthy();
            }
}

// VST3 hosts call process with no samples to flush parameters, and may put
// events in such a call. Such calls must neither lose the events nor move
// anything on: the rendered audio is exactly what the same events give when
// they arrive with the next real block.
TEST (ExtremeSettings, EmptyBlocksCarryTheirEventsAndChangeNothingElse)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        Disturbance emptyCalls;
        emptyCalls.channels = emptyCalls.bufferChannels = channels;
        emptyCalls.blockSize = 64;
        emptyCalls.blocks = 400;
        emptyCalls.play = [] (int block, StringProcessor& p, juce::MidiBuffer& midi)
        {
            // A change of drive and volume between blocks restarts their
            // ramps; the empty calls around it must not advance them.
            if (block % 50 == 10)
            {
                setParameter (p, "volume", block % 100 == 10 ? 0.0f : -20.0f);
                setParameter (p, "drive", block % 100 == 10 ? 0.9f : 0.1f);
            }
            if (block % 40 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block / 40, (juce::uint8) 110), 0);
            if (block % 40 == 25)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + block / 40), 0);
        };
        emptyCalls.disturb =
            [channels] (int, StringProcessor& p, juce::AudioBuffer<float>&, juce::MidiBuffer& midi, BlockLog& log)
        {
            juce::AudioBuffer<float> empty (channels, 0);
            processChecked (p, empty, midi, log);
            EXPECT_EQ (p.meterLevels[1].load(), 0.0f);
            midi.clear();
            processChecked (p, empty, midi, log);
        };

        const auto run = renderCleanAndDisturbed (emptyCalls);
        EXPECT_GT (run.cleanLog.peak, 0.05f);
        run.cleanLog.expectHealthy();
        run.disturbedLog.expectHealthy();
    }
}

// Notes played on the editor's keyboard are queued until the next process
// call. When that call is an empty one the notes must still reach the voices;
// a lost note-off leaves a note hanging for ever.
TEST (ExtremeSettings, OnScreenKeyboardNotesQueuedBeforeAnEmptyBlockAreNotLost)
{

    auto processor = makeProcessor (2);
    setParameter (*processor, "release", 0.01f);
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512), empty (2, 0);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    BlockLog log;

    processor->keyboardState.noteOn (1, 60, 1.0f);
    processChecked (*processor, empty, midi, log);
    midi.clear();
    renderFor (*processor, buffer, midi, 48000.0, 0.1, log);
    EXPECT_EQ (activeVoices (*processor), 1) << "the note-on was lost";
    EXPECT_GT (log.peak, 0.05f);

    processor->keyboardState.noteOff (1, 60, 0.0f);
    processChecked (*processor, empty, midi, log);
    midi.clear();
    EXPECT_TRUE (endsInExactSilence (*processor, buffer, midi, 48000.0, log)) << "the note-off was lost";
    log.expectHealthy();
}

// Hosts promise a maximum block size in prepareToPlay and then send whatever
// they like, larger ones included. How the samples are cut into blocks must
// not change a single one of them.
TEST (ExtremeSettings, BlockSizesThatVaryFromCallToCallRenderTheSameSamples)
{
    struct Event
    {
        double seconds;
        int note;
        bool on;
    };
    // Events at least a millisecond apart: the synthesiser may handle events
    // that fall within its minimum sub-block early, a timing that legitimately
    // depends on where blocks start.
    const std::vector<Event> events = { { 0.0, 48, true },   { 0.0, 60, true },  { 0.0, 67, true },
                                        { 0.123, 72, true }, { 0.3, 60, false }, { 0.41, 79, true },
                                        { 0.5, 48, false },  { 0.5, 67, false }, { 0.55, 72, false },
                                        { 0.61, 79, false } };

    for (const double rate : { 8000.0, 44100.0, 192000.0 })
        for (const int channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, channels " + juce::String (channels));
            const auto total = (int) (1.0 * rate);

            const auto render = [&] (auto nextBlockSize)
            {
                auto processor = makeProcessor (channels);
                setParameter (*processor, "release", 0.05f);
                processor->prepareToPlay (rate, 512);
                juce::MidiBuffer midi;
                midi.ensureSize (1024);
                juce::AudioBuffer<float> buffer (channels, 8192);
                std::vector<std::vector<float>> out ((size_t) channels);
                BlockLog log;

                for (int start = 0; start < total;)
                {
                    const int n = std::min (nextBlockSize(), total - start);
                    for (const auto& e : events)
                    {
                        const auto at = (int) (e.seconds * rate);
                        if (at >= start && at < start + n)
                            midi.addEvent (e.on ? juce::MidiMessage::noteOn (1, e.note, (juce::uint8) 100)
                                                : juce::MidiMessage::noteOff (1, e.note),
                                           at - start);
                    }

                    buffer.setSize (channels, n, false, false, true);
                    processChecked (*processor, buffer, midi, log);
                    midi.clear();

                    for (int ch = 0; ch < channels; ++ch)
                        out[(size_t) ch].insert (out[(size_t) ch].end(), buffer.getReadPointer (ch),
                                                 buffer.getReadPointer (ch) + n);
                    start += n;
                }

                log.expectHealthy();
                return out;
            };

            const auto steady = render ([] { return 512; });
            juce::Random random (99);
            const int sizes[] = { 0, 1, 2, 7, 31, 32, 33, 64, 500, 511, 512, 513, 4096, 8192 };
            const auto varying = render ([&] { return sizes[random.nextInt ((int) std::size (sizes))]; });

            EXPECT_TRUE (samplesMatch (varying, steady));

            float peak = 0.0f;
            for (float x : steady[0])
                peak = std::max (peak, std::abs (x));
            EXPECT_GT (peak, 0.05f);
        }
}

// A host that switches the audio device's rate calls prepareToPlay again, and
// may do so while a key is held. The synthesiser framework stops every note
// when the rate changes: the device restarts anyway, and a note cut there is
// heard as part of that restart rather than as a click in running audio. What
// matters is that the cut is clean (exact silence from the first sample, no
// voice left running at a stale rate), that the next notes play at
// the new rate, and that a prepareToPlay at the same rate (a new block size)
// leaves held notes sounding.
TEST (ExtremeSettings, PrepareAgainMidNoteCutsCleanlyAndPlaysOnAtTheNewRate)
{
    const std::vector<double> rateChanges[] = {
        { 44100.0, 96000.0, 8000.0, 384000.0, 22050.0 },
        { 384000.0, 8000.0, 192000.0, 44100.0 },
    };

    for (const auto& rates : rateChanges)
        for (const int channels : { 1, 2 })
        {
            SCOPED_TRACE (channels);
            auto processor = makeProcessor (channels);
            setParameter (*processor, "attack", 0.01f);
            setParameter (*processor, "release", 0.02f);
            juce::AudioBuffer<float> buffer (channels, 256);
            juce::MidiBuffer midi;
            midi.ensureSize (1024);
            BlockLog log;

            for (const double rate : rates)
            {
                SCOPED_TRACE (rate);
                processor->prepareToPlay (rate, 256);
                EXPECT_EQ (activeVoices (*processor), 0);
                processChecked (*processor, buffer, midi, log);
                ASSERT_TRUE (exactSilence (Samples (buffer)));

                midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 120), 0);
                midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 0);
                renderFor (*processor, buffer, midi, rate, 0.02, log);

                // Same rate, new block size: the held notes carry on.
                processor->prepareToPlay (rate, 128);
                BlockLog held;
                renderFor (*processor, buffer, midi, rate, 0.03, held);
                EXPECT_GT (held.peak, 0.05f) << "the held notes stopped sounding";
                EXPECT_EQ (activeVoices (*processor), 2);
                held.expectHealthy();
            }

            midi.addEvent (juce::MidiMessage::noteOff (1, 57), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
            EXPECT_TRUE (endsInExactSilence (*processor, buffer, midi, rates.back(), log));
            log.expectHealthy();
        }
}

// The oscillators advance their phase by frequency / rate per sample. At low
// rates the octave layer of the top notes (and at 8 kHz the note itself) lies
// above the sample rate; the phase must still wrap into one cycle, or the
// sawtooth ramps away without bound and the drive turns it into a loud,
// shapeless square.
TEST (ExtremeSettings, VoicesAboveTheSampleRateStayBounded)
{

    struct Case
    {
        double rate;
        int note;
    };
    const Case cases[] = { { 8000.0, 108 }, { 8000.0, 120 }, { 8000.0, 127 }, { 22050.0, 125 }, { 44100.0, 127 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, note " + juce::String (c.note));
        std::atomic<float> octave { 1.0f }, tone { 16000.0f }, attack { 0.01f }, release { 0.01f };
        VoiceParams params { &octave, &tone, &attack, &release };
        StringVoice voice (params);
        voice.prepare (c.rate);
        voice.startNote (c.note, 1.0f, nullptr, 8192);

        juce::AudioBuffer<float> buffer (1, 1024);
        float peak = 0.0f;
        for (int block = 0; block < (int) c.rate / 1024; ++block) // one second
        {
            buffer.clear();
            voice.renderNextBlock (buffer, 0, 1024);
            peak = std::max (peak, buffer.getMagnitude (0, 1024));
        }

        // Three sawtooths at full scale, filtered and at full velocity: the
        // filter's overshoot keeps a healthy voice well inside 2.
        EXPECT_TRUE (std::isfinite (peak));
        EXPECT_LT (peak, 2.0f);
    }
}
