#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// A playing session as a fuzzer's bytes describe it, and back: the output
// layout and sample rate, then blocks with their MIDI, parameter and program
// changes between them and prepareToPlay again partway through. Every byte
// string decodes to a valid session (missing bytes read as zero), and the
// session is cut off at fixed limits so a run stays quick whatever the input.
//
// The layout of the bytes, all numbers little-endian:
//
//   header   u8 layout (bit 0: stereo)   u16 rate   u16 block size
//   step     u8 kind (modulo 4), then
//            0 block      u16 size (modulo block size + 1)   u8 events (modulo maxEventsPerBlock + 1)
//                         and for each event: u8 type (low nibble, modulo 10) and channel (high nibble),
//                         u16 offset (modulo the block size, 0 in an empty block), u8 a, u8 b
//            1 parameter  u8 index (modulo 8)   u16 value (0 .. 65535 for 0 .. 1)
//            2 program    u8 index (modulo 6, minus 1: the four programs and one beyond each end)
//            3 prepare    u16 rate   u16 block size
//
//   rate        below 0x8000: one of the usual rates (modulo their count);
//               from 0x8000: 8 kHz .. 384 kHz in even steps, both ends included
//   block size  minBlockSize + (value modulo (maxBlockSize - minBlockSize + 1))
//
// A sample offset is where in its block an event falls; a and b are the
// event's data (note and velocity, controller and value; a pitch bend's 14
// bits are a + 128 b, masked).
namespace vyr::test
{
struct PlaySession
{
    static constexpr double minRate = 8000.0, maxRate = 384000.0;
    static constexpr double usualRates[] = { 8000.0,  11025.0, 16000.0,  22050.0,  32000.0,  44100.0, 48000.0,
                                             88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };

    // Hosts promise anything up to this; the blocks they then send are any
    // size from 0 up to the promise. The smallest promise is kept above a
    // few samples only so that the silent tail after a session, rendered at
    // the promised size, costs no more calls than samples warrant.
    static constexpr int minBlockSize = 32, maxBlockSize = 8192;

    // Limits that keep a session quick.
    static constexpr int maxSteps = 256, maxEventsPerBlock = 32;
    static constexpr long maxFrames = 1 << 16;

    enum class EventType
    {
        noteOn,
        noteOff,
        sustain,
        sostenuto,
        allNotesOff,
        allSoundOff,
        pitchBend,
        controller,
        programChange,
        channelPressure
    };
    static constexpr int numEventTypes = 10;

    struct Event
    {
        EventType type = EventType::noteOn;
        int channel = 1; // 1 .. 16
        int offset = 0;
        int a = 0, b = 0; // 0 .. 255 as read; masked to MIDI's seven bits in message()

        juce::MidiMessage message() const
        {
            const int x = a & 127, y = b & 127;
            switch (type)
            {
                case EventType::noteOn:
                    return juce::MidiMessage::noteOn (channel, x, (juce::uint8) y);
                case EventType::noteOff:
                    return juce::MidiMessage::noteOff (channel, x, (juce::uint8) y);
                case EventType::sustain:
                    return juce::MidiMessage::controllerEvent (channel, 64, x);
                case EventType::sostenuto:
                    return juce::MidiMessage::controllerEvent (channel, 66, x);
                case EventType::allNotesOff:
                    return juce::MidiMessage::allNotesOff (channel);
                case EventType::allSoundOff:
                    return juce::MidiMessage::allSoundOff (channel);
                case EventType::pitchBend:
                    return juce::MidiMessage::pitchWheel (channel, (a + 128 * b) & 0x3fff);
                case EventType::controller:
                    return juce::MidiMessage::controllerEvent (channel, x, y);
                case EventType::programChange:
                    return juce::MidiMessage::programChange (channel, x);
                case EventType::channelPressure:
                    return juce::MidiMessage::channelPressureChange (channel, x);
            }
            return juce::MidiMessage::allNotesOff (channel);
        }
    };

    struct Step
    {
        enum class Kind
        {
            block,
            parameter,
            program,
            prepare
        };

        Kind kind = Kind::block;
        int size = 0;               // block: samples; prepare: the promised block size
        std::vector<Event> events;  // block
        int index = 0;              // parameter (0 .. 7), program (-1 .. 4)
        std::uint16_t rawValue = 0; // parameter: the normalised value times 65535
        double rate = 48000.0;      // prepare

        float value() const noexcept { return (float) rawValue / 65535.0f; }
    };

    bool stereo = true;
    double rate = 48000.0;
    int blockSize = 512;
    std::vector<Step> steps;

    static PlaySession decode (const std::uint8_t* data, std::size_t size)
    {
        Reader in { data, size };
        PlaySession s;
        s.stereo = (in.u8() & 1) != 0;
        s.rate = rateFor (in.u16());
        s.blockSize = blockSizeFor (in.u16());

        int promised = s.blockSize;
        long frames = 0;

        while (! in.done() && (int) s.steps.size() < maxSteps && frames < maxFrames)
        {
            Step step;
            step.kind = (Step::Kind) (in.u8() % 4);

            switch (step.kind)
            {
                case Step::Kind::block:
                {
                    step.size = in.u16() % (promised + 1);
                    frames += step.size;
                    for (int e = in.u8() % (maxEventsPerBlock + 1); --e >= 0;)
                    {
                        Event event;
                        const int typeAndChannel = in.u8();
                        event.type = (EventType) ((typeAndChannel & 15) % numEventTypes);
                        event.channel = 1 + (typeAndChannel >> 4);
                        event.offset = in.u16() % std::max (step.size, 1);
                        event.a = in.u8();
                        event.b = in.u8();
                        step.events.push_back (event);
                    }
                    break;
                }
                case Step::Kind::parameter:
                    step.index = in.u8() % 8;
                    step.rawValue = (std::uint16_t) in.u16();
                    break;
                case Step::Kind::program:
                    step.index = in.u8() % 6 - 1;
                    break;
                case Step::Kind::prepare:
                    step.rate = rateFor (in.u16());
                    step.size = promised = blockSizeFor (in.u16());
                    break;
            }

            s.steps.push_back (std::move (step));
        }

        return s;
    }

    // The bytes that decode to this session, for writing seeds. Values the
    // format cannot hold are written as the nearest it can.
    std::vector<std::uint8_t> encode() const
    {
        std::vector<std::uint8_t> out;
        const auto u8 = [&out] (int v) { out.push_back ((std::uint8_t) v); };
        const auto u16 = [&u8] (int v)
        {
            u8 (v & 0xff);
            u8 ((v >> 8) & 0xff);
        };

        u8 (stereo ? 1 : 0);
        u16 (rawRate (rate));
        u16 (blockSize - minBlockSize);

        for (const auto& step : steps)
        {
            u8 ((int) step.kind);
            switch (step.kind)
            {
                case Step::Kind::block:
                    u16 (step.size);
                    u8 ((int) step.events.size());
                    for (const auto& event : step.events)
                    {
                        u8 ((int) event.type | ((event.channel - 1) << 4));
                        u16 (event.offset);
                        u8 (event.a);
                        u8 (event.b);
                    }
                    break;
                case Step::Kind::parameter:
                    u8 (step.index);
                    u16 (step.rawValue);
                    break;
                case Step::Kind::program:
                    u8 (step.index + 1);
                    break;
                case Step::Kind::prepare:
                    u16 (rawRate (step.rate));
                    u16 (step.size - minBlockSize);
                    break;
            }
        }

        return out;
    }

    static double rateFor (int raw) noexcept
    {
        constexpr int numUsual = (int) (sizeof (usualRates) / sizeof (usualRates[0]));
        if (raw < 0x8000)
            return usualRates[raw % numUsual];

        // Whole hertz, as hosts use, from minRate at 0x8000 to maxRate at 0xffff.
        return minRate + (double) ((long) (raw - 0x8000) * (long) (maxRate - minRate) / 0x7fff);
    }

    static int blockSizeFor (int raw) noexcept { return minBlockSize + raw % (maxBlockSize - minBlockSize + 1); }

private:
    static int rawRate (double hz) noexcept
    {
        for (int i = 0; i < (int) (sizeof (usualRates) / sizeof (usualRates[0])); ++i)
            if (usualRates[i] == hz)
                return i;
        return 0x8000 + (int) std::lround ((hz - minRate) * 0x7fff / (maxRate - minRate));
    }

    struct Reader
    {
        const std::uint8_t* data;
        std::size_t size;
        std::size_t position = 0;

        bool done() const noexcept { return position >= size; }
        int u8() noexcept { return position < size ? data[position++] : 0; }
        int u16() noexcept
        {
            const int low = u8();
            return low | (u8() << 8);
        }
    };
};
} // namespace vyr::test
