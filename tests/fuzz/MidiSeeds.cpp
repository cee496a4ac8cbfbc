// Writes the MIDI file target's seed files, one each, into the folder given;
// tests/fuzz/corpus/midi is where they are kept:
//
//     build-asan/tests/fuzz/vyr_fuzz_midi_seeds tests/fuzz/corpus/midi
//
// Each file is written here byte by byte, event by event, rather than through
// the framework's MidiFile writer, which always writes a status byte, never
// SMPTE time and no malformed event: the seeds are what files from other
// programs look like, so the mutations start from the shapes a reader meets.
// Every seed but the malformed one must read as the renderer reads a file and
// end early enough for the target to play it whole; the program fails
// otherwise.

#include "MidiFuzzLimits.h"
#include "render/MidiInput.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

void appendBigEndian (Bytes& out, std::uint32_t value, int numBytes)
{
    for (int shift = 8 * (numBytes - 1); shift >= 0; shift -= 8)
        out.push_back ((std::uint8_t) (value >> shift));
}

// A variable-length quantity, as delta times and event lengths are written:
// seven bits a byte, most significant first, the top bit set on all but the
// last.
void appendVariableLength (Bytes& out, std::uint32_t value)
{
    Bytes reversed { (std::uint8_t) (value & 0x7f) };

    while ((value >>= 7) != 0)
        reversed.push_back ((std::uint8_t) (0x80 | (value & 0x7f)));

    out.insert (out.end(), reversed.rbegin(), reversed.rend());
}

// One track chunk, its events given as delta time and the bytes that follow
// it exactly as they stand in the file (status byte or not).
class Track
{
public:
    Track& event (std::uint32_t delta, std::initializer_list<std::uint8_t> bytes)
    {
        appendVariableLength (events, delta);
        events.insert (events.end(), bytes);
        return *this;
    }

    // Microseconds a quarter note.
    Track& tempo (std::uint32_t delta, std::uint32_t microseconds)
    {
        return event (delta, { 0xff, 0x51, 0x03, (std::uint8_t) (microseconds >> 16),
                               (std::uint8_t) (microseconds >> 8), (std::uint8_t) microseconds });
    }

    Track& end (std::uint32_t delta) { return event (delta, { 0xff, 0x2f, 0x00 }); }

    Bytes chunk() const
    {
        Bytes out { 'M', 'T', 'r', 'k' };
        appendBigEndian (out, (std::uint32_t) events.size(), 4);
        out.insert (out.end(), events.begin(), events.end());
        return out;
    }

private:
    Bytes events;
};

// A header chunk and its tracks. The division is ticks a quarter note, or,
// with the top bit set, SMPTE time: minus the frames a second in the high
// byte and ticks a frame in the low one.
Bytes midiFile (int format, std::uint16_t division, std::initializer_list<Track> tracks)
{
    Bytes out { 'M', 'T', 'h', 'd', 0, 0, 0, 6 };
    appendBigEndian (out, (std::uint32_t) format, 2);
    appendBigEndian (out, (std::uint32_t) tracks.size(), 2);
    appendBigEndian (out, division, 2);

    for (const auto& track : tracks)
    {
        const auto chunk = track.chunk();
        out.insert (out.end(), chunk.begin(), chunk.end());
    }

    return out;
}

struct Seed
{
    const char* name;
    Bytes bytes;
    bool wellFormed;
};

std::vector<Seed> seeds()
{
    std::vector<Seed> all;

    // One track, 96 ticks a beat at 120 beats a minute (1.5 s): a program
    // change, the sustain pedal held over a chord's release, a pitch bend
    // and a note that ends after the pedal is let go.
    all.push_back ({ "format0-pedal-and-bend",
                     midiFile (0, 96,
                               { Track()
                                     .tempo (0, 500000)
                                     .event (0, { 0xc0, 48 })
                                     .event (0, { 0xb0, 64, 127 })
                                     .event (0, { 0x90, 60, 100 })
                                     .event (0, { 0x90, 64, 100 })
                                     .event (0, { 0x90, 67, 100 })
                                     .event (96, { 0x80, 60, 64 })
                                     .event (0, { 0x80, 64, 64 })
                                     .event (0, { 0x80, 67, 64 })
                                     .event (0, { 0xe0, 0x00, 0x50 })
                                     .event (0, { 0x90, 72, 80 })
                                     .event (96, { 0xb0, 64, 0 })
                                     .event (96, { 0x80, 72, 64 })
                                     .end (0) }),
                     true });

    // Three tracks at 100 beats a minute (1.2 s): the tempo, time signature
    // and a track name in the first, as sequencers write them; a six-note
    // chord on channel 1 and four bass notes on channel 2 in the others,
    // ten at once for eight voices, so notes are stolen.
    all.push_back ({ "format1-three-tracks-steal",
                     midiFile (1, 96,
                               { Track()
                                     .event (0, { 0xff, 0x03, 0x05, 'S', 'y', 'n', 't', 'h' })
                                     .event (0, { 0xff, 0x58, 0x04, 4, 2, 24, 8 })
                                     .tempo (0, 600000)
                                     .end (192),
                                 Track()
                                     .event (0, { 0x90, 60, 90 })
                                     .event (0, { 0x90, 64, 90 })
                                     .event (0, { 0x90, 67, 90 })
                                     .event (0, { 0x90, 71, 90 })
                                     .event (0, { 0x90, 74, 90 })
                                     .event (0, { 0x90, 77, 90 })
                                     .event (144, { 0x80, 60, 0 })
                                     .event (0, { 0x80, 64, 0 })
                                     .event (0, { 0x80, 67, 0 })
                                     .event (0, { 0x80, 71, 0 })
                                     .event (0, { 0x80, 74, 0 })
                                     .event (0, { 0x80, 77, 0 })
                                     .end (0),
                                 Track()
                                     .event (24, { 0x91, 36, 110 })
                                     .event (0, { 0x91, 43, 110 })
                                     .event (0, { 0x91, 48, 110 })
                                     .event (0, { 0x91, 52, 110 })
                                     .event (144, { 0x81, 36, 0 })
                                     .event (0, { 0x81, 43, 0 })
                                     .event (0, { 0x81, 48, 0 })
                                     .event (0, { 0x81, 52, 0 })
                                     .end (0) }),
                     true });

    // Well-formed system exclusive (1 s): the GM System On message with its
    // length (five bytes, the closing F7 among them), then Yamaha's XG
    // System On in two packets, as some sequencers split long messages: F0
    // with the first part and no F7, then an F7 escape with the rest.
    all.push_back ({ "sysex-whole-and-split",
                     midiFile (0, 96,
                               { Track()
                                     .tempo (0, 500000)
                                     .event (0, { 0xf0, 0x05, 0x7e, 0x7f, 0x09, 0x01, 0xf7 })
                                     .event (0, { 0x90, 62, 100 })
                                     .event (48, { 0xf0, 0x04, 0x43, 0x10, 0x4c, 0x00 })
                                     .event (0, { 0xf7, 0x04, 0x00, 0x7e, 0x00, 0xf7 })
                                     .event (48, { 0x80, 62, 64 })
                                     .event (0, { 0x90, 65, 100 })
                                     .event (96, { 0x80, 65, 64 })
                                     .end (0) }),
                     true });

    // Running status (1 s): after the first note-on only data bytes follow,
    // a note-on with velocity 0 ends each note, and a controller sweep runs
    // on its own status; a marker (a meta event) comes between, after which
    // the file writes the status again.
    all.push_back ({ "running-status",
                     midiFile (0, 96,
                               { Track()
                                     .tempo (0, 500000)
                                     .event (0, { 0x90, 60, 100 })
                                     .event (0, { 64, 100 })
                                     .event (0, { 67, 100 })
                                     .event (0, { 0xb0, 1, 0 })
                                     .event (24, { 1, 40 })
                                     .event (24, { 1, 80 })
                                     .event (24, { 1, 127 })
                                     .event (24, { 0x90, 60, 0 })
                                     .event (0, { 64, 0 })
                                     .event (0, { 67, 0 })
                                     .event (0, { 0xff, 0x06, 0x03, 'e', 'n', 'd' })
                                     .event (0, { 0x90, 72, 90 })
                                     .event (96, { 72, 0 })
                                     .end (0) }),
                     true });

    // The tempo changed partway through one track (3.4 s): a note a beat,
    // two beats at 120, two at 60 and the rest at 240 beats a minute, each
    // change half a beat after a note-off, on the tick of the next note-on.
    {
        Track track;
        const std::uint32_t tempoAtBeat[] = { 500000, 0, 1000000, 0, 250000, 0 };
        std::uint32_t delta = 0;

        for (int beat = 0; beat < 6; ++beat)
        {
            if (tempoAtBeat[beat] != 0)
            {
                track.tempo (delta, tempoAtBeat[beat]);
                delta = 0;
            }

            const auto note = (std::uint8_t) (60 + 2 * beat);
            track.event (delta, { 0x90, note, 100 }).event (48, { 0x80, note, 64 });
            delta = 48;
        }

        all.push_back ({ "tempo-changes", midiFile (0, 96, { track.end (delta) }), true });
    }

    // SMPTE time (1.5 s): 25 frames a second (-25 is E7) of 40 ticks, a
    // tick a millisecond, so delta times take two bytes (250 is 81 7A).
    all.push_back ({ "smpte-25fps",
                     midiFile (0, 0xe728,
                               { Track()
                                     .event (0, { 0x90, 57, 100 })
                                     .event (250, { 0x90, 61, 100 })
                                     .event (250, { 0x90, 64, 100 })
                                     .event (500, { 0x80, 57, 64 })
                                     .event (0, { 0x80, 61, 64 })
                                     .event (500, { 0x80, 64, 64 })
                                     .end (0) }),
                     true });

    // A user's file that brought rezudo-render down ("double free or
    // corruption" in the VST3 plug-in): a SysEx whose declared two bytes
    // begin with a status byte (80). The framework's reader ends the SysEx
    // there and yields a bare F0, which its VST3 hosting turns into a data
    // event of size -1.
    all.push_back ({ "sysex-status-byte-in-data",
                     midiFile (0, 96,
                               { Track()
                                     .tempo (0, 500000)
                                     .event (0, { 0xf0, 0x02, 0x80, 0xf7 })
                                     .event (0, { 0x90, 60, 100 })
                                     .event (96, { 0x80, 60, 64 })
                                     .end (0) }),
                     false });

    // A controller message whose two data bytes have the top bit set
    // (controller FF, value FF on channel 16), the shape of the fuzzer's
    // first finding past the SysEx. The framework's reader passes the bytes
    // on as they are, and its VST3 hosting looks controller 255 up in a table
    // of 131, reading past its end.
    all.push_back ({ "controller-data-bytes-over-127",
                     midiFile (0, 96,
                               { Track()
                                     .tempo (0, 500000)
                                     .event (0, { 0xbf, 0xff, 0xff })
                                     .event (0, { 0x90, 60, 100 })
                                     .event (96, { 0x80, 60, 64 })
                                     .end (0) }),
                     false });

    return all;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }

    int failures = 0;

    for (const auto& seed : seeds())
    {
        const auto path = std::string (argv[1]) + "/" + seed.name;
        std::ofstream file (path, std::ios::binary);
        file.write (reinterpret_cast<const char*> (seed.bytes.data()), (std::streamsize) seed.bytes.size());

        if (! file.good())
        {
            std::fprintf (stderr, "could not write %s\n", path.c_str());
            return 1;
        }

        if (! seed.wellFormed)
            continue;

        juce::MidiMessageSequence sequence;
        juce::String error;

        if (! rezudo::readMidiData (seed.bytes.data(), seed.bytes.size(), sequence, error))
        {
            std::fprintf (stderr, "%s: %s\n", seed.name, error.toRawUTF8());
            ++failures;
        }
        else if (sequence.getEndTime() > vyr::fuzz::midiPlayBoundSeconds)
        {
            std::fprintf (stderr, "%s: ends at %.3f s, after the %.1f s the target plays\n", seed.name,
                          sequence.getEndTime(), vyr::fuzz::midiPlayBoundSeconds);
            ++failures;
        }
    }

    return failures == 0 ? 0 : 1;
}
