#include "RenderTestSupport.h"
#include "support/SmfBuilder.h"

#include <functional>

using namespace vyr::test;

// MIDI files as they arrive from the world: broken by a writer's bug, cut
// short, or legal but rarely written. A malformed file is refused with what
// is wrong and where, before anything is rendered; a legal one plays as the
// plain file it is equivalent to; and crowded blocks lose nothing.
namespace
{
// 96 ticks a beat at 120 beats a minute.
constexpr int division = 96;

// A format 0 file's start: the header, the track chunk and its tempo.
SmfBuilder startOfFile()
{
    SmfBuilder f;
    f.header (0, 1, division).beginTrack().tempo (500000);
    return f;
}

// One note at the start, 48 ticks (a quarter second) long, then the end.
SmfBuilder& noteAndEnd (SmfBuilder& f)
{
    return f.noteOn (0, 60).noteOff (48, 60).endOfTrack().endChunk();
}

// What a renderer run gave.
struct Run
{
    ChildResult result;
    std::optional<Wav> wav;
};

Run render (const ScratchFolder& scratch, const Bytes& midi, juce::StringArray extra = {},
            const juce::String& name = "out.wav")
{
    const auto midiFile = scratch.file ("in.mid");
    EXPECT_TRUE (midiFile.replaceWithData (midi.data(), midi.size()));
    const auto out = scratch.file (name);
    extra.addArray ({ "--midi", midiFile.getFullPathName(), "--bits", "32", "-q", "-o", out.getFullPathName() });
    Run run { runRenderer (extra), std::nullopt };
    run.wav = out.existsAsFile() ? readWav (out) : std::nullopt;
    return run;
}

struct Refusal
{
    const char* what;
    // Builds the file and returns the message the renderer must give.
    std::function<juce::String (Bytes&)> build;
    juce::StringArray extraArguments = {};
};

juce::String malformed (const juce::String& problem, size_t at, int track = 1)
{
    return "is a malformed MIDI file: " + problem + " (" + (track > 0 ? "track " + juce::String (track) + ", " : "") +
           "byte " + juce::String ((juce::int64) at) + ")";
}

// Each builds a file that is whole but for one fault.
const std::vector<Refusal>& refusals()
{
    static const std::vector<Refusal> cases = {
        // Broken event encodings.
        { "a SysEx message holding a status byte",
          [] (Bytes& out)
          {
              auto f = startOfFile();
              f.delta (0).raw ({ 0xf0, 0x02 });
              const auto at = f.here();
              f.raw ({ 0x80, 0xf7 });
              out = noteAndEnd (f).data();
              return malformed ("a SysEx message holding the status byte 0x80", at);
          } },
        { "a SysEx message that never ends",
          [] (Bytes& out)
          {
              auto f = startOfFile();
              f.delta (0);
              const auto at = f.here();
              f.raw ({ 0xf0, 0x03, 0x7e, 0x01, 0x02 });
              out = noteAndEnd (f).data();
              return malformed ("a SysEx message that never ends", at);
          } },
        { "an escaped SysEx message that never ends",
          [] (Bytes& out)
          {
              auto f = startOfFile();
              f.delta (0).raw ({ 0xf7, 0x02 });
              const auto at = f.here();
              f.raw ({ 0xf0, 0x01 });
              out = noteAndEnd (f).data();
              return malformed ("an escaped SysEx message that never ends", at);
          } },
        { "running status before any status byte",
          [] (Bytes& out)
          {
              SmfBuilder f;
              f.header (0, 1, division).beginTrack().delta (0);
              const auto at = f.here();
              f.raw ({ 0x3c, 0x64 });
              out = noteAndEnd (f).data();
              return malformed ("running status with no earlier status byte", at);
          } },
        { "a status byte where a note's data belongs",
          [] (Bytes& out)
          {
              auto f = startOfFile();
              f.delta (0).raw ({ 0x90, 0x3c });
              const auto at = f.here();
              f.raw ({ 0x80, 0x40 });
              out = noteAndEnd (f).data();
              return malformed ("a note-on whose data byte is the status byte 0x80", at);
          } },
        { "a real-time status byte in a track",
          [] (Bytes& out)
          {
              auto f = startOfFile();
              f.delta (0);
              const auto at = f.here();
              f.raw ({ 0xf8 });
              out = noteAndEnd (f).data();
              return malformed ("the status byte 0xF8, which has no place in a MIDI file", at);
          } },
        { "a delta time longer than four bytes",
          [] (Bytes& out)
          {
              auto f = startOfFile();
              const auto at = f.here();
              f.raw ({ 0xff, 0xff, 0xff, 0xff, 0x7f, 0x90, 0x3c, 0x64 });
              out = noteAndEnd (f).data();
              return malformed ("a number longer than the 4 bytes a MIDI file allows", at);
          } },
        { "a meta event of a type above 0x7F",
          [] (Bytes& out)
          {
              auto f = startOfFile();
              f.delta (0).raw ({ 0xff });
              const auto at = f.here();
              f.raw ({ 0x90, 0x00 });
              out = noteAndEnd (f).data();
              return malformed ("a meta event of type 0x90 (meta types are below 0x80)", at);
          } },
        { "a text event longer than its track",
          [] (Bytes& out)
          {
              auto f = startOfFile();
              f.delta (0).raw ({ 0xff, 0x01, 0x50 });
              const auto at = f.here();
              f.raw ({ 0x41, 0x42 });
              out = noteAndEnd (f).data();
              return malformed ("an event of 80 bytes that runs past the end of its track", at);
          } },

        // Tracks cut short or run on.
        { "a track that ends inside a note",
          [] (Bytes& out)
          {
              auto f = startOfFile();
              f.noteOn (0, 60).noteOff (48, 60).delta (0).raw ({ 0x90, 0x3c }).endChunk();
              out = f.data();
              return malformed ("the track ends inside an event", f.here());
          } },
        { "events after the end of the track",
          [] (Bytes& out)
          {
              auto f = startOfFile();
              f.noteOn (0, 60).endOfTrack();
              const auto at = f.here();
              f.noteOff (48, 60).endChunk();
              out = f.data();
              return malformed ("events after the end-of-track event", at);
          } },
        { "a track chunk longer than the file",
          [] (Bytes& out)
          {
              auto f = startOfFile();
              noteAndEnd (f);
              out = f.data();
              out.resize (out.size() - 5);
              return malformed ("a chunk of " + juce::String (f.here() - 22) + " bytes, but the file ends after " +
                                    juce::String (f.here() - 27) + " of them",
                                18);
          } },

        // Headers that make the file meaningless.
        { "a header shorter than six bytes",
          [] (Bytes& out)
          {
              SmfBuilder f;
              f.header (0, 1, division, 4);
              out = f.data();
              return malformed ("a header of 4 bytes, fewer than the 6 it needs", 4, 0);
          } },
        { "a format that does not exist",
          [] (Bytes& out)
          {
              SmfBuilder f;
              f.header (3, 1, division).beginTrack();
              out = noteAndEnd (f).data();
              return malformed ("format 3, which does not exist (formats are 0, 1 and 2)", 8, 0);
          } },
        { "format 0 with two tracks",
          [] (Bytes& out)
          {
              SmfBuilder f;
              f.header (0, 2, division).beginTrack();
              noteAndEnd (f).beginTrack();
              out = noteAndEnd (f).data();
              return malformed ("format 0 with 2 tracks (format 0 holds exactly one)", 10, 0);
          } },
        { "no tracks",
          [] (Bytes& out)
          {
              SmfBuilder f;
              f.header (1, 0, division).beginTrack();
              out = noteAndEnd (f).data();
              return malformed ("a header that declares no tracks", 10, 0);
          } },
        { "fewer tracks than the header declares",
          [] (Bytes& out)
          {
              SmfBuilder f;
              f.header (1, 2, division).beginTrack();
              out = noteAndEnd (f).data();
              return malformed ("the file ends after 1 of its 2 tracks", f.here(), 0);
          } },
        { "more tracks than the header declares",
          [] (Bytes& out)
          {
              SmfBuilder f;
              f.header (1, 1, division).beginTrack();
              noteAndEnd (f);
              const auto at = f.here();
              f.beginTrack();
              out = noteAndEnd (f).data();
              return malformed ("more tracks than the 1 its header declares", at, 0);
          } },
        { "independent patterns (format 2)",
          [] (Bytes& out)
          {
              SmfBuilder f;
              f.header (2, 1, division).beginTrack();
              out = noteAndEnd (f).data();
              return juce::String ("is a format 2 MIDI file (independent patterns), which rezudo-render cannot "
                                   "play as one piece");
          } },

        // Timing that makes time meaningless.
        { "a time division of zero",
          [] (Bytes& out)
          {
              SmfBuilder f;
              f.header (0, 1, 0).beginTrack();
              out = noteAndEnd (f).data();
              return malformed ("a time division of 0 ticks a quarter note", 12, 0);
          } },
        { "SMPTE time at a frame rate that does not exist",
          [] (Bytes& out)
          {
              SmfBuilder f;
              f.header (0, 1, ((256 - 23) << 8) | 40).beginTrack();
              out = noteAndEnd (f).data();
              return malformed ("SMPTE time at 23 frames a second (it must be 24, 25, 29 or 30)", 12, 0);
          } },
        { "SMPTE time with no ticks a frame",
          [] (Bytes& out)
          {
              SmfBuilder f;
              f.header (0, 1, (256 - 25) << 8).beginTrack();
              out = noteAndEnd (f).data();
              return malformed ("SMPTE time with 0 ticks a frame", 13, 0);
          } },
        { "a tempo of zero",
          [] (Bytes& out)
          {
              SmfBuilder f;
              f.header (0, 1, division).beginTrack();
              const auto at = f.here() + 1;
              f.tempo (0);
              out = noteAndEnd (f).data();
              return malformed ("a tempo of 0 microseconds a quarter note", at);
          } },
        { "a tempo of two bytes",
          [] (Bytes& out)
          {
              auto f = startOfFile();
              f.delta (0);
              const auto at = f.here();
              f.raw ({ 0xff, 0x51, 0x02, 0x07, 0xa1 });
              out = noteAndEnd (f).data();
              return malformed ("a tempo event of 2 bytes (a tempo takes 3)", at);
          } },
        { "a file that lasts longer than the limit",
          [] (Bytes& out)
          {
              // The slowest tempo there is: a note 1.5 beats in starts at 25.2 s.
              SmfBuilder f;
              f.header (0, 1, division).beginTrack().tempo (0xffffff);
              out = f.noteOn (144, 60).noteOff (48, 60).endOfTrack().endChunk().data();
              return juce::String ("the render would last at least 33.6 s, longer than the limit of 30 s "
                                   "(--max-seconds raises it)");
          },
          { "--max-seconds", "30" } },

        // Nothing to play.
        { "controllers and no note",
          [] (Bytes& out)
          {
              auto f = startOfFile();
              out = f.controller (0, 1, 64).controller (48, 1, 0).endOfTrack().endChunk().data();
              return juce::String ("has no notes to play");
          } },
    };

    return cases;
}
} // namespace

TEST (MalformedMidi, IsRefusedWithWhatIsWrongAndWhereBeforeAnythingIsWritten)
{
    for (const auto& c : refusals())
    {
        SCOPED_TRACE (c.what);
        ScratchFolder scratch;
        Bytes midi;
        const auto expected = c.build (midi);

        const auto run = render (scratch, midi, c.extraArguments);

        EXPECT_TRUE (run.result.exitedWith (1)) << run.result.err;
        EXPECT_TRUE (run.result.err.contains (expected)) << run.result.err << "\nexpected: " << expected;
        EXPECT_EQ (run.result.err.trimEnd().indexOfChar ('\n'), -1) << "one line: " << run.result.err;
        EXPECT_EQ (scratch.fileNames(), juce::StringArray ({ "in.mid" })) << "nothing written";
    }
}

// Encodings the format allows that writers rarely use: each plays exactly
// as the plain file it is equivalent to.
TEST (MalformedMidi, RareButLegalEncodingsPlayAsTheirPlainEquivalent)
{
    struct Case
    {
        const char* what;
        std::function<Bytes()> rare, plain;
    };

    const auto plainNote = []
    {
        auto f = startOfFile();
        return noteAndEnd (f).data();
    };

    const Case cases[] = {
        { "a note-on inside an escaped packet",
          []
          {
              auto f = startOfFile();
              f.delta (0).raw ({ 0xf7, 0x03, 0x90, 0x3c, 0x64 });
              return f.noteOff (48, 60).endOfTrack().endChunk().data();
          },
          plainNote },
        { "a SysEx message split in two packets",
          []
          {
              auto f = startOfFile();
              f.delta (0).raw ({ 0xf0, 0x03, 0x7e, 0x01, 0x02 }).delta (0).raw ({ 0xf7, 0x02, 0x03, 0xf7 });
              return noteAndEnd (f).data();
          },
          plainNote },
        { "a sustain pedal the file never lifts",
          []
          {
              auto f = startOfFile();
              f.controller (0, 64, 127);
              return noteAndEnd (f).data();
          },
          plainNote },
        { "a file wrapped in RIFF (.rmi)",
          [plainNote]
          {
              const auto smf = plainNote();
              const auto le = [] (size_t v) -> Bytes {
                  return { (std::uint8_t) v, (std::uint8_t) (v >> 8), (std::uint8_t) (v >> 16),
                           (std::uint8_t) (v >> 24) };
              };
              Bytes riff { 'R', 'I', 'F', 'F' };
              const auto riffSize = le (smf.size() + 12), dataSize = le (smf.size());
              riff.insert (riff.end(), riffSize.begin(), riffSize.end());
              riff.insert (riff.end(), { 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a' });
              riff.insert (riff.end(), dataSize.begin(), dataSize.end());
              riff.insert (riff.end(), smf.begin(), smf.end());
              return riff;
          },
          plainNote },
        { "SMPTE drop-frame time, 29.97 frames a second",
          []
          {
              // 40 ticks a frame: 1198.8 ticks a second, so 2997 ticks are 2.5 s.
              SmfBuilder f;
              f.header (0, 1, ((256 - 29) << 8) | 40).beginTrack();
              return f.noteOn (0, 60).noteOff (2997, 60).endOfTrack().endChunk().data();
          },
          []
          {
              auto f = startOfFile();
              return f.noteOn (0, 60).noteOff (480, 60).endOfTrack().endChunk().data();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScratchFolder scratch;
        const auto plain = render (scratch, c.plain(), {}, "plain.wav");
        const auto rare = render (scratch, c.rare(), {}, "rare.wav");

        ASSERT_TRUE (plain.result.exitedWith (0)) << plain.result.err;
        ASSERT_TRUE (rare.result.exitedWith (0)) << rare.result.err;
        EXPECT_EQ (rare.result.err, "");
        ASSERT_TRUE (plain.wav.has_value() && rare.wav.has_value());
        expectSameAudio (*rare.wav, *plain.wav);
    }
}

// More events in one block than a plug-in format carries. Key pressure
// changes nothing in this instrument's sound, so a render with it must equal
// the render without it, the note on its own sample.
TEST (MalformedMidi, CrowdedBlocksLoseNoEvent)
{
    // 24000 ticks a beat at 120 beats a minute: one tick is one sample at 48 kHz.
    const auto file = [] (int controllers, bool spread, int noteSample)
    {
        SmfBuilder f;
        f.header (0, 1, 24000).beginTrack().tempo (500000);
        int tick = 0;

        for (int i = 0; i < controllers; ++i)
        {
            const int at = spread ? i * 400 / controllers : 100;
            f.delta ((std::uint32_t) (at - tick)).raw ({ 0xa0, 60, i % 128 });
            tick = at;
        }

        // The note ends on the same sample in every file, so only its start
        // can differ.
        return f.noteOn ((std::uint32_t) (noteSample - tick), 60)
            .noteOff ((std::uint32_t) (12500 - noteSample), 60)
            .endOfTrack()
            .endChunk()
            .data();
    };

    for (const auto& plugin : { builtVst3(), builtLv2() })
    {
        SCOPED_TRACE (plugin.getFileName());
        ScratchFolder scratch;
        const juce::StringArray args { "--plugin", plugin.getFullPathName(), "--rate", "48000" };

        // 3000 pressure changes over the first 400 samples of a 512-sample
        // block, then the note: every event fits on its own sample.
        const auto spread = render (scratch, file (3000, true, 450), args, "spread.wav");
        const auto alone = render (scratch, file (0, true, 450), args, "alone.wav");
        ASSERT_TRUE (spread.result.exitedWith (0)) << spread.result.err;
        EXPECT_EQ (spread.result.err, "");
        ASSERT_TRUE (spread.wav.has_value() && alone.wav.has_value());
        expectSameAudio (*spread.wav, *alone.wav);

        // 5000 pressure changes and the note on one sample: what does not
        // fit moves to the next samples, and the renderer says by how much.
        const auto piled = render (scratch, file (5000, false, 100), args, "piled.wav");
        ASSERT_TRUE (piled.result.exitedWith (0)) << piled.result.err;
        const auto warning = piled.result.err.fromFirstOccurrenceOf ("played up to ", false, false);
        const int late = warning.getIntValue();
        EXPECT_TRUE (piled.result.err.contains (" events on samples crowded past what the plug-in format carries in "
                                                "one block played up to "))
            << piled.result.err;
        EXPECT_GT (late, 0);
        EXPECT_LT (late, 64);

        const auto shifted = render (scratch, file (0, false, 100 + late), args, "shifted.wav");
        ASSERT_TRUE (piled.wav.has_value() && shifted.wav.has_value());
        expectSameAudio (*piled.wav, *shifted.wav);
    }
}

// 2048 changes of one controller and a note on one sample, through the VST3,
// whose host passes one value per controller a block: only the last value is
// ever heard, so the others are left out with a word rather than holding the
// note back a block for each, and the note plays on its own sample.
TEST (MalformedMidi, ControllerChangesPiledOnOneSamplePassTheirLastValue)
{
    const auto file = [] (int changes)
    {
        SmfBuilder f;
        f.header (0, 1, division).beginTrack().tempo (500000);
        for (int i = 0; i < changes; ++i)
            f.controller (0, 1, i % 128);
        return noteAndEnd (f).data();
    };

    ScratchFolder scratch;
    const juce::StringArray vst3 { "--plugin", builtVst3().getFullPathName() };
    const auto piled = render (scratch, file (2048), vst3, "piled.wav");
    const auto plain = render (scratch, file (0), vst3, "plain.wav");

    ASSERT_TRUE (piled.result.exitedWith (0)) << piled.result.err;
    EXPECT_EQ (piled.result.err.trim(), "rezudo-render: warning: 2047 controller changes were not sent, each replaced "
                                        "on its own sample by the next change of its controller, since the plug-in "
                                        "format passes one value per controller a block");
    ASSERT_TRUE (piled.wav.has_value() && plain.wav.has_value());
    expectSameAudio (*piled.wav, *plain.wav);
}

// A SysEx message larger than a whole LV2 block can hold cannot reach the
// plug-in through the LV2; it is left out with a warning, and the rest plays
// as written. The VST3 carries it.
TEST (MalformedMidi, ASysExMessageNoLv2BlockHoldsIsLeftOutWithAWarning)
{
    SmfBuilder f;
    f.header (0, 1, division).beginTrack().tempo (500000).delta (0).raw ({ 0xf0 }).number (10000);
    for (int i = 0; i < 9999; ++i)
        f.raw ({ 0x11 });
    f.raw ({ 0xf7 });
    const auto withSysEx = noteAndEnd (f).data();

    ScratchFolder scratch;
    auto plainFile = startOfFile();
    const auto plain = render (scratch, noteAndEnd (plainFile).data(), {}, "plain.wav");
    const auto viaLv2 = render (scratch, withSysEx, { "--plugin", builtLv2().getFullPathName() }, "lv2.wav");
    const auto viaVst3 = render (scratch, withSysEx, { "--plugin", builtVst3().getFullPathName() }, "vst3.wav");

    ASSERT_TRUE (viaLv2.result.exitedWith (0)) << viaLv2.result.err;
    ASSERT_TRUE (viaVst3.result.exitedWith (0)) << viaVst3.result.err;
    EXPECT_TRUE (viaLv2.result.err.contains ("warning: 1 SysEx message was larger than the plug-in format carries in "
                                             "one block and not sent"))
        << viaLv2.result.err;
    EXPECT_EQ (viaVst3.result.err, "");

    ASSERT_TRUE (plain.wav.has_value() && viaLv2.wav.has_value() && viaVst3.wav.has_value());
    expectSameAudio (*viaLv2.wav, *plain.wav);
    expectSameAudio (*viaVst3.wav, *plain.wav);
}

// The VST3 hosting passes a controller as a parameter change at its block's
// first sample; the renderer starts a block there, so a pedal pressed and
// let go in the middle of blocks plays on its own sample through either
// format, and the two renders are the same.
TEST (MalformedMidi, PedalsPlayOnTheirOwnSampleThroughEitherFormat)
{
    // 24000 ticks a beat at 120 beats a minute: one tick is one sample at
    // 48 kHz. The pedal goes down at 300 and up at 2300, holding the first
    // note past its end at 2000; the second change at 2300 is `then` a
    // sample later.
    const auto file = [] (std::initializer_list<int> then, int delay)
    {
        SmfBuilder f;
        f.header (0, 1, 24000).beginTrack().tempo (500000);
        f.noteOn (0, 60).controller (300, 64, 127).noteOff (1700, 60).controller (300, 64, 0);
        f.delta ((std::uint32_t) delay).raw (then);
        return f.noteOn ((std::uint32_t) (211 - delay), 64)
            .controller (9000, 64, 0)
            .noteOff (0, 64)
            .endOfTrack()
            .endChunk()
            .data();
    };

    ScratchFolder scratch;
    const juce::StringArray vst3 { "--plugin", builtVst3().getFullPathName() };
    const juce::StringArray lv2 { "--plugin", builtLv2().getFullPathName() };

    const auto pedal = file ({ 0xb0, 64, 127 }, 1);
    const auto viaVst3 = render (scratch, pedal, vst3, "vst3.wav");
    const auto viaLv2 = render (scratch, pedal, lv2, "lv2.wav");
    ASSERT_TRUE (viaVst3.result.exitedWith (0)) << viaVst3.result.err;
    ASSERT_TRUE (viaLv2.result.exitedWith (0)) << viaLv2.result.err;
    EXPECT_EQ (viaVst3.result.err + viaLv2.result.err, "");
    ASSERT_TRUE (viaVst3.wav.has_value() && viaLv2.wav.has_value());
    expectSameAudio (*viaVst3.wav, *viaLv2.wav);

    // Let go and pressed again on one sample: the VST3 plays only one value
    // of a controller a block, so the second change waits a sample, and the
    // renderer says so.
    const auto repedal = render (scratch, file ({ 0xb0, 64, 127 }, 0), vst3, "repedal.wav");
    ASSERT_TRUE (repedal.result.exitedWith (0)) << repedal.result.err;
    EXPECT_TRUE (repedal.result.err.contains ("warning: 1 event on samples crowded")) << repedal.result.err;
    ASSERT_TRUE (repedal.wav.has_value());
    expectSameAudio (*repedal.wav, *viaLv2.wav);
}
