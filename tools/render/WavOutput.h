#pragma once

#include "OutputTarget.h"
#include "ScratchFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <ostream>

// The WAV file a render writes. It is written to a file nobody else sees
// (ScratchFile.h) and put in place of the target only once complete, as the
// target's kind asks (OutputTarget.h), so a failed render leaves an earlier
// file as it was, sends nothing to a stream, and leaves nothing beside it.
//
// Trailing silence is held back and written only if sound follows, so the
// file ends at its last sample that is not exactly zero, or later if
// finish() is asked for a longer file, whatever the block size.
namespace rezudo
{
class WavOutput
{
public:
    // 16 or 24 bit integer, or 32 bit float. Creates nothing until open().
    WavOutput (const OutputTarget& target, int bitDepth);
    WavOutput (const juce::File& target, int bitDepth) : WavOutput (OutputTarget (target), bitDepth) {}

    bool open (double sampleRate, int numChannels);

    // The block's first numSamples samples of the channels opened.
    bool write (const juce::AudioBuffer<float>& block, int numSamples);

    // How many exactly silent samples have come since the last sound (or
    // since the start), held back rather than written.
    juce::int64 silentRun() const noexcept { return heldSilence; }

    // Writes as much of the held-back silence as brings the file up to
    // minimumLength samples (a render's last event may come after its last
    // sound), completes the file and puts it in place of the target (for a
    // FIFO, this waits for its reader).
    bool finish (juce::int64 minimumLength);

    // The reason the last call that returned false failed, as one line.
    const juce::String& error() const noexcept { return lastError; }

    juce::int64 length() const noexcept { return written; }
    float peakLevel() const noexcept { return peak; }
    double rmsLevel() const noexcept;

    // A line saying what was written, its length, format and levels, and a
    // note when an integer file clipped.
    void printSummary (std::ostream& out) const;

private:
    bool flushSilence (juce::int64 count);
    bool failWith (const juce::String& message);
    juce::String cannotWrite() const;

    const OutputTarget target;
    const int bitDepth;
    double sampleRate = 0.0;
    int numChannels = 0;

    // Declared before the writer, so the writer has written its last bytes
    // before an unfinished file is closed and removed.
    Destination destination;
    ScratchFile scratch;
    int streamError = 0; // errno of the first write to the scratch file that failed
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::AudioBuffer<float> zeros;

    juce::int64 heldSilence = 0, written = 0;
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::String lastError;
};
} // namespace rezudo
