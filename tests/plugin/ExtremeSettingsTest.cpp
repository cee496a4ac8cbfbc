#include "support/BufferMatch.h"
#include "support/ProcessorFixture.h"
#include "support/ProcessorSupport.h"

#include <vector>

using namespace vyr::test;

namespace
{
const double sampleRates[] = { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 };

// Whole blocks of the fixture's size covering at least `seconds`, so that
// every call is of the size under test.
Rendered renderFor (ProcessorFixture& f, double seconds)
{
    const int blocks = (f.samplesIn (seconds) + f.blockSize() - 1) / f.blockSize();
    return f.render (blocks * f.blockSize());
}

// After the last release every voice falls idle, the ensemble's lines run dry
// (18 ms at most) and the DC blocker comes to rest (about 0.4 s): the output
// reaches exact silence and stays there, the meter at 0.
::testing::AssertionResult endsInExactSilence (ProcessorFixture& f)
{
    if (f.renderUntilSilent (f.samplesIn (3.0)) < 0)
        return ::testing::AssertionFailure() << "no exact silence three seconds after the release (" << f.activeVoices()
                                             << " voice(s) still sounding)";

    const auto after = renderFor (f, 0.1);
    if (auto silent = exactSilence (after.audio); ! silent)
        return silent << ", after the output had fallen silent";

    if (const float meter = f.processor.meterLevels[1].load(); meter != 0.0f)
        return ::testing::AssertionFailure() << "the meter shows " << meter << " in silence";

    return ::testing::AssertionSuccess();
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
                ProcessorFixture f (rate, blockSize, channels);
                setParameter (f.processor, "attack", 0.01f);
                setParameter (f.processor, "release", 0.01f);

                for (const int note : { 0, 36, 60, 84, 108, 127 })
                    f.noteOn (note, 127);
                renderFor (f, 0.01); // past the attack
                EXPECT_GT (renderFor (f, 0.04).peak, 0.05f) << "the chord did not sound";

                for (const int note : { 0, 36, 60, 84, 108, 127 })
                    f.noteOff (note);

                EXPECT_TRUE (endsInExactSilence (f));
                EXPECT_TRUE (healthy (f.log()));
            }
}

// Notes played on the editor's keyboard are queued until the next process
// call. When that call is an empty one the notes must still reach the voices;
// a lost note-off leaves a note hanging for ever.
TEST (ExtremeSettings, OnScreenKeyboardNotesQueuedBeforeAnEmptyBlockAreNotLost)
{
    ProcessorFixture f (48000.0, 512, 2);
    setParameter (f.processor, "release", 0.01f);

    f.processor.keyboardState.noteOn (1, 60, 1.0f);
    f.renderBlock (0);
    EXPECT_GT (renderFor (f, 0.1).peak, 0.05f);
    EXPECT_EQ (f.activeVoices(), 1) << "the note-on was lost";

    f.processor.keyboardState.noteOff (1, 60, 0.0f);
    f.renderBlock (0);
    EXPECT_TRUE (endsInExactSilence (f)) << "the note-off was lost";
    EXPECT_TRUE (healthy (f.log()));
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

            const auto render = [&] (const std::function<int()>& nextBlockSize)
            {
                ProcessorFixture f (rate, 512, channels);
                setParameter (f.processor, "release", 0.05f);

                for (const auto& e : events)
                {
                    const auto at = (int) (e.seconds * rate);
                    if (e.on)
                        f.noteOn (e.note, 100, at);
                    else
                        f.noteOff (e.note, at);
                }

                const auto out = f.render (total, nextBlockSize);
                EXPECT_TRUE (healthy (out));
                return out;
            };

            const auto steady = render ([] { return 512; });
            juce::Random random (99);
            const int sizes[] = { 0, 1, 2, 7, 31, 32, 33, 64, 500, 511, 512, 513, 4096, 8192 };
            const auto varying = render ([&] { return sizes[random.nextInt ((int) std::size (sizes))]; });

            EXPECT_TRUE (samplesMatch (varying.audio, steady.audio));
            EXPECT_GT (steady.peak, 0.05f);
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
            ProcessorFixture f (ProcessorFixture::notPrepared, 256, channels);
            setParameter (f.processor, "attack", 0.01f);
            setParameter (f.processor, "release", 0.02f);

            for (const double rate : rates)
            {
                SCOPED_TRACE (rate);
                f.prepare (rate, 256);
                EXPECT_EQ (f.activeVoices(), 0);
                ASSERT_TRUE (exactSilence (f.renderBlock (256).audio));

                f.noteOn (57, 120);
                f.noteOn (64, 90);
                renderFor (f, 0.02);

                // Same rate, new block size: the held notes carry on.
                f.prepare (rate, 128);
                EXPECT_GT (renderFor (f, 0.03).peak, 0.05f) << "the held notes stopped sounding";
                EXPECT_EQ (f.activeVoices(), 2);
            }

            f.noteOff (57);
            f.noteOff (64);
            EXPECT_TRUE (endsInExactSilence (f));
            EXPECT_TRUE (healthy (f.log()));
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
        ProcessorFixture f (c.rate, 1024, 1);
        setParameter (f.processor, "octave", 1.0f);
        setParameter (f.processor, "tone", 16000.0f);
        f.noteOn (c.note, 127);

        // The voices alone, for one second.
        const auto out = f.renderVoices (f.samplesIn (1.0));

        // Three sawtooths at full scale, filtered and at full velocity: the
        // filter's overshoot keeps a healthy voice well inside 2.
        EXPECT_TRUE (out.allFinite);
        EXPECT_LT (out.peak, 2.0f);
        EXPECT_GT (out.peak, 0.01f);
    }
}
