#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

// Writes Standard MIDI Files byte by byte, so a test can build exactly the
// malformed file it needs, with each piece named, and know where in the file
// a piece starts.
namespace vyr::test
{
using Bytes = std::vector<std::uint8_t>;

class SmfBuilder
{
public:
    // "MThd" with a header of `length` bytes (6 in a well-formed file).
    SmfBuilder& header (int format, int tracks, int division, std::uint32_t length = 6)
    {
        text ("MThd");
        word (length, 4);
        word ((std::uint32_t) format, 2);
        word ((std::uint32_t) tracks, 2);
        word ((std::uint32_t) division, 2);

        for (std::uint32_t i = 6; i < length; ++i)
            bytes.push_back (0);

        return *this;
    }

    // A chunk whose length is patched in by endChunk().
    SmfBuilder& beginTrack() { return beginChunk ("MTrk"); }

    SmfBuilder& beginChunk (const char* id)
    {
        text (id);
        chunkStart = bytes.size();
        word (0, 4);
        return *this;
    }

    SmfBuilder& endChunk()
    {
        const auto length = (std::uint32_t) (bytes.size() - chunkStart - 4);

        for (int i = 0; i < 4; ++i)
            bytes[chunkStart + (size_t) i] = (std::uint8_t) (length >> (24 - 8 * i));

        return *this;
    }

    SmfBuilder& raw (std::initializer_list<int> values)
    {
        for (const int v : values)
            bytes.push_back ((std::uint8_t) v);

        return *this;
    }

    // A variable-length number, seven bits a byte: a delta time or a length.
    SmfBuilder& number (std::uint32_t value)
    {
        Bytes groups { (std::uint8_t) (value & 0x7f) };

        while ((value >>= 7) != 0)
            groups.insert (groups.begin(), (std::uint8_t) (0x80 | (value & 0x7f)));

        bytes.insert (bytes.end(), groups.begin(), groups.end());
        return *this;
    }

    SmfBuilder& delta (std::uint32_t ticks) { return number (ticks); }

    SmfBuilder& tempo (std::uint32_t microsecondsPerQuarterNote, std::uint32_t ticks = 0)
    {
        delta (ticks);
        raw ({ 0xff, 0x51, 0x03 });
        word (microsecondsPerQuarterNote, 3);
        return *this;
    }

    SmfBuilder& noteOn (std::uint32_t ticks, int note, int velocity = 100, int channel = 0)
    {
        return delta (ticks).raw ({ 0x90 | channel, note, velocity });
    }

    SmfBuilder& noteOff (std::uint32_t ticks, int note, int channel = 0)
    {
        return delta (ticks).raw ({ 0x80 | channel, note, 64 });
    }

    SmfBuilder& controller (std::uint32_t ticks, int number, int value, int channel = 0)
    {
        return delta (ticks).raw ({ 0xb0 | channel, number, value });
    }

    SmfBuilder& endOfTrack (std::uint32_t ticks = 0) { return delta (ticks).raw ({ 0xff, 0x2f, 0x00 }); }

    // Where the next byte goes: the position a reader reports for it.
    size_t here() const { return bytes.size(); }

    const Bytes& data() const { return bytes; }

    bool writeTo (const juce::File& file) const { return file.replaceWithData (bytes.data(), bytes.size()); }

private:
    void text (const char* id)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back ((std::uint8_t) id[i]);
    }

    void word (std::uint32_t value, int size)
    {
        for (int i = size - 1; i >= 0; --i)
            bytes.push_back ((std::uint8_t) (value >> (8 * i)));
    }

    Bytes bytes;
    size_t chunkStart = 0;
};
} // namespace vyr::test
