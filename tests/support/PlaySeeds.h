#pragma once

#include "support/PlaySession.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

// Real ways of playing, written out as session steps: the play fuzzer's seeds
// (tests/fuzz/PlaySeeds.cpp writes them as its corpus) and sessions the
// plug-in tests play through the same checks.
namespace vyr::test::playSeeds
{

using vyr::test::PlaySession;
using Event = PlaySession::Event;
using EventType = PlaySession::EventType;
using Step = PlaySession::Step;

inline Event event (EventType type, int offset, int a = 0, int b = 0, int channel = 1)
{
    Event e;
    e.type = type;
    e.channel = channel;
    e.offset = offset;
    e.a = a;
    e.b = b;
    return e;
}

inline Step block (int size, std::vector<Event> events = {})
{
    Step s;
    s.kind = Step::Kind::block;
    s.size = size;
    s.events = std::move (events);
    return s;
}

// `parameter` is the index in the processor's list: octave, ensemble, rate,
// tone, attack, release, drive, volume.
inline Step parameter (int index, float normalised)
{
    Step s;
    s.kind = Step::Kind::parameter;
    s.index = index;
    s.rawValue = (std::uint16_t) std::lround (normalised * 65535.0f);
    return s;
}

inline Step program (int index)
{
    Step s;
    s.kind = Step::Kind::program;
    s.index = index;
    return s;
}

inline Step prepare (double rate, int blockSize)
{
    Step s;
    s.kind = Step::Kind::prepare;
    s.rate = rate;
    s.size = blockSize;
    return s;
}

constexpr int octave = 0, tone = 3, release = 5, drive = 6, volume = 7;

// Eight notes of a chord fill the voices; four more, a few samples apart,
// steal voices whose notes are still sounding, and then steal again while the
// cut notes fade. A velocity-0 note-on ends one note, a note-off another.
inline PlaySession chordWithSteals()
{
    PlaySession s;
    s.stereo = true;
    s.rate = 48000.0;
    s.blockSize = 512;

    std::vector<Event> chord;
    const int notes[] = { 48, 52, 55, 59, 62, 64, 67, 71 };
    for (int i = 0; i < 8; ++i)
        chord.push_back (event (EventType::noteOn, 10 * i, notes[i], 40 + 10 * i));

    s.steps = { parameter (release, 0.2f),
                block (512, chord),
                block (512),
                block (300, { event (EventType::noteOn, 0, 74, 100), event (EventType::noteOn, 3, 76, 90),
                              event (EventType::noteOn, 7, 79, 127), event (EventType::noteOn, 120, 83, 1) }),
                block (512, { event (EventType::noteOn, 5, 50, 0), event (EventType::noteOff, 40, 55, 64) }),
                block (0),
                block (512),
                block (512) };
    return s;
}

// A block as full of events as a session allows, on several channels and
// samples: notes, both pedals, pitch bend, controllers, program changes, the
// all-notes-off and all-sound-off messages, around host program and
// parameter changes (to 0 and 1) and a small block.
inline PlaySession denseEvents()
{
    PlaySession s;
    s.stereo = false;
    s.rate = 44100.0;
    s.blockSize = 256;

    std::vector<Event> dense;
    for (int i = 0; i < PlaySession::maxEventsPerBlock; ++i)
    {
        const int channel = 1 + i % 3, offset = (i * 37) % 256;
        switch (i % 8)
        {
            case 0:
                dense.push_back (event (EventType::noteOn, offset, 36 + i, 100, channel));
                break;
            case 1:
                dense.push_back (event (EventType::sustain, offset, 127, 0, channel));
                break;
            case 2:
                dense.push_back (event (EventType::pitchBend, offset, 0, 127, channel));
                break;
            case 3:
                dense.push_back (event (EventType::noteOff, offset, 36 + i - 3, 0, channel));
                break;
            case 4:
                dense.push_back (event (EventType::controller, offset, 1, 90, channel));
                break;
            case 5:
                dense.push_back (event (EventType::sostenuto, offset, 127, 0, channel));
                break;
            case 6:
                dense.push_back (event (EventType::programChange, offset, 2, 0, channel));
                break;
            default:
                dense.push_back (event (EventType::channelPressure, offset, 70, 0, channel));
                break;
        }
    }

    s.steps = { program (1),
                block (256, dense),
                parameter (octave, 1.0f),
                parameter (tone, 0.0f),
                block (17, { event (EventType::allNotesOff, 3, 0, 0, 2), event (EventType::sustain, 9, 0, 0, 1) }),
                program (4),
                block (256, dense),
                block (256, { event (EventType::allSoundOff, 100, 0, 0, 3) }),
                block (256) };
    return s;
}

// A held chord while the drive rises from 0 to 1 block by block at full
// volume, then prepareToPlay again with a smaller block size and the notes
// still held (at the same rate they play on; a new rate would end them, by
// the framework's rule), and a note let go.
inline PlaySession driveRamp()
{
    PlaySession s;
    s.stereo = true;
    s.rate = 96000.0;
    s.blockSize = 1024;

    s.steps = { parameter (drive, 0.0f), parameter (volume, 1.0f),
                block (1024, { event (EventType::noteOn, 0, 40, 127), event (EventType::noteOn, 0, 47, 127),
                               event (EventType::noteOn, 1, 52, 127), event (EventType::noteOn, 2, 88, 127) }) };
    for (int i = 1; i <= 8; ++i)
    {
        s.steps.push_back (parameter (drive, (float) i / 8.0f));
        s.steps.push_back (block (1024));
    }
    s.steps.push_back (prepare (96000.0, 512));
    s.steps.push_back (block (512));
    s.steps.push_back (block (512, { event (EventType::noteOff, 100, 47, 0) }));
    return s;
}

// Every seed by the name its file has in the corpus.
inline std::vector<std::pair<std::string, PlaySession>> all()
{
    return { { "chord-with-steals", chordWithSteals() },
             { "dense-events", denseEvents() },
             { "drive-ramp", driveRamp() } };
}
} // namespace vyr::test::playSeeds
