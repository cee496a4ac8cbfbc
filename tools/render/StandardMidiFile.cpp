/*
 * Parses a Standard MIDI File, plain or inside a RIFF wrapper, into its format, its time division
 * and one list of juce::MidiMessage events per track, timed in ticks. parseStandardMidiFile hands
 * the bytes to a Parser, which finds and reads the header, then walks the chunks in order, reading
 * MTrk chunks as tracks and stepping over any others. Each event is checked byte by byte, and the
 * first problem ends the walk with one message that names the track and the byte offset. SysEx
 * messages split over packets are joined before they are added, and escaped packets are unpacked
 * into the messages they carry.
 */
#include "StandardMidiFile.h"

#include <cstring>

namespace rezudo
{
namespace
{
// Two upper-case hex digits after 0x, as in 0xF7, for error messages.
juce::String hexByte (std::uint8_t byte)
{
    return "0x" + juce::String::toHexString ((int) byte).toUpperCase().paddedLeft ('0', 2);
}

juce::String channelMessageName (std::uint8_t status)
{
    // Callers pass only status bytes from 0x80 to 0xEF, so the default branch stands for 0xE0.
    switch (status & 0xf0)
    {
        case 0x80:
            return "a note-off";
        case 0x90:
            return "a note-on";
        case 0xa0:
            return "a key pressure";
        case 0xb0:
            return "a controller change";
        case 0xc0:
            return "a program change";
        case 0xd0:
            return "a channel pressure";
        default:
            return "a pitch bend";
    }
}

int dataBytesOf (std::uint8_t status)
{
    // Program change and channel pressure carry one data byte; every other channel message carries
    // two.
    const auto kind = status & 0xf0;
    return kind == 0xc0 || kind == 0xd0 ? 1 : 2;
}

std::uint32_t bigEndian (const std::uint8_t* bytes, int count)
{
    // Most significant byte first: 00 00 01 E0 reads as 480.
    std::uint32_t value = 0;

    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];

    return value;
}

bool hasId (const std::uint8_t* bytes, const char* id)
{
    return std::memcmp (bytes, id, 4) == 0;
}

// Walks the file once, keeping the position of every byte it reads so that
// a problem is reported where it is.
class Parser
{
public:
    Parser (const std::uint8_t* d, size_t n) : data (d), size (n) {}

    bool parse (StandardMidiFile& file)
    {
        size_t start = 0;

        if (! findHeader (start))
            return notMidi();

        size_t position = 0;

        if (! readHeader (start, file, position))
            return false;

        // read counts only MTrk chunks, so an unknown chunk between tracks is stepped over without
        // using up the header's count.
        for (int read = 0; read < declaredTracks;)
        {
            // Reset for each chunk header, so a failure at a chunk header names no track.
            track = 0;

            // position never passes size, since each step adds at most what remains, so these
            // subtractions cannot wrap.
            if (size - position < 8)
                return fail ("the file ends after " + juce::String (read) + " of its " + juce::String (declaredTracks) +
                                 " tracks",
                             position);

            const auto length = bigEndian (data + position + 4, 4);
            const bool isTrack = hasId (data + position, "MTrk");

            if (isTrack)
                track = read + 1;

            // With 100 bytes left after the 8-byte chunk header and a declared length of 120, this
            // fails and points at the length field.
            if (length > size - position - 8)
                return fail ("a chunk of " + juce::String (length) + " bytes, but the file ends after " +
                                 juce::String ((juce::int64) (size - position - 8)) + " of them",
                             position + 4);

            if (isTrack)
            {
                file.tracks.emplace_back();

                if (! readTrack (position + 8, position + 8 + length, file.tracks.back()))
                    return false;

                ++read;
            }

            position += 8 + length;
        }

        // Cleared so a failure in the trailing scan names no track.
        track = 0;

        // Whatever follows the declared tracks is not played, so a track
        // there would be lost without a word.
        while (size - position >= 8)
        {
            if (hasId (data + position, "MTrk"))
                return fail ("more tracks than the " + juce::String (declaredTracks) + " its header declares",
                             position);

            const auto length = bigEndian (data + position + 4, 4);

            // Trailing bytes that do not make a whole chunk are left alone.
            if (length > size - position - 8)
                break;

            position += 8 + length;
        }

        return true;
    }

    juce::String error;

private:
    const std::uint8_t* const data;
    const size_t size;
    int declaredTracks = 0;
    int track = 0; // counted from 1 while a track is read

    bool notMidi()
    {
        error = "is not a Standard MIDI File (it does not begin with an MThd header)";
        return false;
    }

    bool fail (const juce::String& problem, size_t at)
    {
        error = "is a malformed MIDI file: " + problem + " (" +
                (track > 0 ? "track " + juce::String (track) + ", " : juce::String()) + "byte " +
                juce::String ((juce::int64) at) + ")";
        return false;
    }

    // Plain files begin with the header; RIFF-wrapped ones (.rmi) hold it a
    // few words in.
    bool findHeader (size_t& start) const
    {
        if (size >= 4 && hasId (data, "MThd"))
            return true;

        if (size < 4 || ! hasId (data, "RIFF"))
            return false;

        // Looks for MThd at each 4-byte step from offset 4 through 32; start is left where it was
        // found.
        for (start = 4; start <= 32 && start + 4 <= size; start += 4)
            if (hasId (data + start, "MThd"))
                return true;

        return false;
    }

    bool readHeader (size_t start, StandardMidiFile& file, size_t& end)
    {
        if (size - start < 8)
            return fail ("the file ends inside its header", size);

        const auto length = bigEndian (data + start + 4, 4);

        // Format, track count and division take 2 bytes each; a longer header's extra bytes are
        // stepped over, because end counts from its declared length.
        if (length < 6)
            return fail ("a header of " + juce::String (length) + " bytes, fewer than the 6 it needs", start + 4);

        if (length > size - start - 8)
            return fail ("the file ends inside its header", size);

        const auto* fields = data + start + 8;
        file.format = (int) bigEndian (fields, 2);
        declaredTracks = (int) bigEndian (fields + 2, 2);
        const auto division = bigEndian (fields + 4, 2);
        end = start + 8 + length;

        if (file.format > 2)
            return fail ("format " + juce::String (file.format) + ", which does not exist (formats are 0, 1 and 2)",
                         start + 8);

        if (file.format == 2)
        {
            // Its tracks are separate pieces; merging them would play them
            // on top of each other.
            error = "is a format 2 MIDI file (independent patterns), which rezudo-render cannot play as one piece";
            return false;
        }

        if (declaredTracks == 0)
            return fail ("a header that declares no tracks", start + 10);

        if (file.format == 0 && declaredTracks != 1)
            return fail ("format 0 with " + juce::String (declaredTracks) + " tracks (format 0 holds exactly one)",
                         start + 10);

        // With the top bit set, the high byte is a negative frame rate and the low byte gives
        // ticks per frame: E7 28 reads as 25 frames and 40 ticks, which is 1000 ticks a second.
        if ((division & 0x8000) != 0)
        {
            const int framesPerSecond = -(int) (std::int8_t) (division >> 8);
            const int ticksPerFrame = (int) (division & 0xff);

            if (framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30)
                return fail ("SMPTE time at " + juce::String (framesPerSecond) +
                                 " frames a second (it must be 24, 25, 29 or 30)",
                             start + 12);

            if (ticksPerFrame == 0)
                return fail ("SMPTE time with 0 ticks a frame", start + 13);

            // Frame rate 29 is read as 30000/1001, about 29.97 frames a second.
            const double frameRate = framesPerSecond == 29 ? 30000.0 / 1001.0 : (double) framesPerSecond;
            file.smpteTicksPerSecond = frameRate * ticksPerFrame;
            return true;
        }

        if (division == 0)
            return fail ("a time division of 0 ticks a quarter note", start + 12);

        // Otherwise the division counts ticks per quarter note; with its top bit clear it is at
        // most 0x7FFF.
        file.ticksPerQuarterNote = (int) division;
        return true;
    }

    // A variable-length number: at most four bytes, seven bits each.
    bool readNumber (size_t& position, size_t end, std::uint32_t& value)
    {
        // 81 00 reads 1 and then 0, giving 128; if the fourth byte still has its top bit set, the
        // error points at the number's first byte.
        const auto start = position;
        value = 0;

        for (int i = 0; i < 4; ++i)
        {
            if (position >= end)
                return fail ("the track ends inside an event", end);

            const auto byte = data[position++];
            value = (value << 7) | (byte & 0x7f);

            if ((byte & 0x80) == 0)
                return true;
        }

        return fail ("a number longer than the 4 bytes a MIDI file allows", start);
    }

    bool readBytes (size_t& position, size_t end, std::uint32_t& length)
    {
        if (! readNumber (position, end, length))
            return false;

        // After this check, a caller can read length bytes from position without testing bounds
        // again.
        if (length > end - position)
            return fail ("an event of " + juce::String (length) + " bytes that runs past the end of its track",
                         position);

        return true;
    }

    // SysEx data bytes are all below 0x80; F7 may only end a message.
    bool checkSysExBody (size_t from, size_t to)
    {
        // A body of 01 F7 passes because the F7 ends it; an F7 anywhere else, or any other byte of
        // 0x80 or more, fails at that byte.
        for (auto at = from; at < to; ++at)
            if (data[at] >= 0x80 && ! (data[at] == 0xf7 && at + 1 == to))
                return fail ("a SysEx message holding the status byte " + hexByte (data[at]), at);

        return true;
    }

    // A channel message's data bytes, which the caller has found in place:
    // each must be below 0x80.
    bool readChannelMessage (std::uint8_t status, size_t& position, double ticks,
                             std::vector<juce::MidiMessage>& events)
    {
        // Callers have already checked that count bytes remain, so these reads stay in bounds.
        const auto count = (size_t) dataBytesOf (status);

        for (size_t i = 0; i < count; ++i)
            if (data[position + i] >= 0x80)
                return fail (channelMessageName (status) + " whose data byte is the status byte " +
                                 hexByte (data[position + i]),
                             position + i);

        events.push_back (count == 1 ? juce::MidiMessage (status, data[position], ticks)
                                     : juce::MidiMessage (status, data[position], data[position + 1], ticks));
        position += count;
        return true;
    }

    // The whole message, F0 to F7, as the plug-in receives it.
    static void addSysEx (std::vector<juce::MidiMessage>& events, const std::vector<std::uint8_t>& body, double ticks)
    {
        // body holds only the bytes between F0 and F7, so both ends are added back here.
        std::vector<std::uint8_t> message { 0xf0 };
        message.insert (message.end(), body.begin(), body.end());
        message.push_back (0xf7);
        events.emplace_back (message.data(), (int) message.size(), ticks);
    }

    // An escaped packet holds raw MIDI bytes: its complete channel and SysEx
    // messages play; system common and real-time bytes reach no instrument.
    bool readEscapedPacket (size_t from, size_t to, double ticks, std::vector<juce::MidiMessage>& events)
    {
        // Running status lasts only within this packet and starts empty.
        std::uint8_t status = 0;

        for (auto at = from; at < to;)
        {
            const auto byte = data[at];

            if (byte == 0xf0)
            {
                auto stop = at + 1;

                // Data bytes run up to the next status byte, which must be F7 and must lie inside
                // the packet.
                while (stop < to && data[stop] < 0x80)
                    ++stop;

                if (stop == to || data[stop] != 0xf7)
                    return fail ("an escaped SysEx message that never ends", at);

                addSysEx (events, std::vector<std::uint8_t> (data + at + 1, data + stop), ticks);
                at = stop + 1;
                status = 0;
            }
            else if (byte >= 0xf1)
            {
                // Each byte from F1 to F7 is stepped over together with the data bytes this table
                // gives it; bytes from F8 up take none.
                static constexpr int dataBytes[] = { 0, 1, 2, 1, 0, 0, 0 }; // F1 to F7
                at += 1 + (byte <= 0xf7 ? dataBytes[byte - 0xf1] : 0);
                status = byte <= 0xf7 ? 0 : status; // real-time bytes may fall inside a message
            }
            else
            {
                // A data byte under a running status starts another message of the same kind, so
                // 90 3C 64 3E 64 gives two note-ons.
                if (byte >= 0x80)
                    status = byte;
                else if (status == 0)
                    return fail ("an escaped packet with a data byte before any status byte", at);

                const auto first = byte >= 0x80 ? at + 1 : at;

                if (to - first < (size_t) dataBytesOf (status))
                    return fail ("an escaped packet that ends inside a message", first);

                at = first;

                if (! readChannelMessage (status, at, ticks, events))
                    return false;
            }
        }

        return true;
    }

    bool readTrack (size_t position, size_t end, std::vector<juce::MidiMessage>& events)
    {
        // The tick count adds each delta, so an event's time is its distance in ticks from the
        // start of its track.
        juce::int64 ticks = 0;
        std::uint8_t runningStatus = 0;
        bool ended = false;

        // A SysEx message split into packets, from its F0 packet to the F7
        // packet that ends it.
        std::vector<std::uint8_t> sysEx;
        bool inSysEx = false;
        size_t sysExStart = 0;

        while (position < end)
        {
            if (ended)
                return fail ("events after the end-of-track event", position);

            std::uint32_t delta = 0;

            if (! readNumber (position, end, delta))
                return false;

            ticks += delta;

            if (position >= end)
                return fail ("the track ends inside an event", end);

            const auto eventStart = position;
            const auto status = data[position];

            // While a split SysEx is open, the next event must be an F7 packet that continues it.
            if (inSysEx && status != 0xf7)
                return fail ("a SysEx message that never ends", sysExStart);

            if (status == 0xff)
            {
                if (++position >= end)
                    return fail ("the track ends inside an event", end);

                const auto type = data[position++];
                std::uint32_t length = 0;

                if (type >= 0x80)
                    return fail ("a meta event of type " + hexByte (type) + " (meta types are below 0x80)",
                                 position - 1);

                if (! readBytes (position, end, length))
                    return false;

                // A tempo is 3 bytes of microseconds per quarter note, and a value of zero is
                // refused.
                if (type == 0x51 && length != 3)
                    return fail ("a tempo event of " + juce::String (length) + " bytes (a tempo takes 3)", eventStart);

                if (type == 0x51 && bigEndian (data + position, 3) == 0)
                    return fail ("a tempo of 0 microseconds a quarter note", eventStart);

                position += length;
                // The end-of-track event (type 2F) is kept like any other meta event, and any
                // event after it fails at the top of the loop.
                ended = type == 0x2f;

                // The whole meta event, from FF through its data, is added at its tick.
                events.emplace_back (data + eventStart, (int) (position - eventStart), (double) ticks);
            }
            else if (status == 0xf0 || status == 0xf7)
            {
                std::uint32_t length = 0;
                ++position;

                if (! readBytes (position, end, length))
                    return false;

                const auto from = position, to = position + length;
                position = to;

                // An F7 packet with no SysEx open is an escape: its bytes are raw MIDI, not the
                // rest of a SysEx.
                if (status == 0xf7 && ! inSysEx)
                {
                    if (! readEscapedPacket (from, to, (double) ticks, events))
                        return false;

                    continue;
                }

                if (! checkSysExBody (from, to))
                    return false;

                if (status == 0xf0)
                {
                    sysEx.clear();
                    sysExStart = eventStart;
                }

                // A packet ending in F7 completes the message. That F7 is left out because
                // addSysEx adds it back, and an empty packet leaves the message open.
                const bool complete = length > 0 && data[to - 1] == 0xf7;
                sysEx.insert (sysEx.end(), data + from, data + (complete ? to - 1 : to));
                inSysEx = ! complete;

                // A split message plays once it is whole.
                if (complete)
                    addSysEx (events, sysEx, (double) ticks);
            }
            else if (status > 0xf0)
            {
                return fail ("the status byte " + hexByte (status) + ", which has no place in a MIDI file", position);
            }
            else
            {
                // A status byte becomes the running status for the events after it; a data byte
                // reuses the last status.
                if (status >= 0x80)
                {
                    runningStatus = status;
                    ++position;
                }
                else if (runningStatus == 0)
                {
                    return fail ("running status with no earlier status byte", position);
                }

                // Checked here because readChannelMessage reads its data bytes without testing
                // bounds.
                if (end - position < (size_t) dataBytesOf (runningStatus))
                    return fail ("the track ends inside an event", end);

                if (! readChannelMessage (runningStatus, position, (double) ticks, events))
                    return false;
            }
        }

        // A track with no end-of-track event is accepted, but a SysEx still open when the track
        // ends is not.
        if (inSysEx)
            return fail ("a SysEx message that never ends", sysExStart);

        return true;
    }
};
} // namespace

bool parseStandardMidiFile (const std::uint8_t* data, size_t size, StandardMidiFile& file, juce::String& error)
{
    // Reset so nothing from an earlier call carries over; on failure, file may still hold what was
    // read before the mistake.
    file = {};
    Parser parser (data, size);

    if (parser.parse (file))
        return true;

    error = parser.error;
    return false;
}
} // namespace rezudo
