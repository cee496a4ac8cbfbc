#include "WavOutput.h"

#include "FdOutputStream.h"

#include <cmath>
#include <cstring>

namespace rezudo
{
namespace
{
juce::String decibels (double gain)
{
    return gain > 0.0 ? juce::String (juce::Decibels::gainToDecibels (gain, -200.0), 1) + " dBFS" : "-inf dBFS";
}
} // namespace

WavOutput::WavOutput (const OutputTarget& t, int bits) : target (t), bitDepth (bits) {}

juce::String WavOutput::cannotWrite() const
{
    return rezudo::cannotWrite (target, destination);
}

bool WavOutput::failWith (const juce::String& message)
{
    lastError = message;
    return false;
}

bool WavOutput::open (double rate, int channels)
{
    sampleRate = rate;
    numChannels = channels;
    zeros.setSize (channels, 4096);
    zeros.clear();

    if (! examine (target, destination, lastError))
        return false;

    // A rename replaces a file in one step only within its folder; anything
    // that is copied at the end can be rendered where temporary files go.
    const bool created = destination.kind == Destination::Kind::replace ? scratch.createBeside (destination.file)
                                                                        : scratch.createAnonymous (scratchFolder());

    if (! created)
        return failWith (cannotWrite() + ": " + juce::String (std::strerror (errno)).toLowerCase());

    auto stream = std::make_unique<FdOutputStream> (scratch.descriptor(), streamError);
    writer.reset (
        juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitDepth, {}, 0));

    if (writer == nullptr)
        return failWith (cannotWrite());

    stream.release(); // the writer owns it now
    return true;
}

bool WavOutput::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    int lastSound = -1;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* data = block.getReadPointer (ch);

        for (int s = numSamples - 1; s > lastSound; --s)
        {
            if (data[s] != 0.0f)
            {
                lastSound = s;
                break;
            }
        }

        for (int s = 0; s < numSamples; ++s)
        {
            peak = juce::jmax (peak, std::abs (data[s]));
            sumOfSquares += (double) data[s] * data[s];
        }
    }

    if (lastSound < 0)
    {
        heldSilence += numSamples;
        return true;
    }

    if (! flushSilence (heldSilence))
        return false;

    heldSilence = numSamples - (lastSound + 1);
    written += lastSound + 1;

    if (! writer->writeFromAudioSampleBuffer (block, 0, lastSound + 1))
        return failWith (cannotWrite() + " (disk full?)");

    return true;
}

bool WavOutput::flushSilence (juce::int64 count)
{
    while (count > 0)
    {
        const int n = (int) juce::jmin<juce::int64> (count, zeros.getNumSamples());

        if (! writer->writeFromAudioSampleBuffer (zeros, 0, n))
            return failWith (cannotWrite() + " (disk full?)");

        count -= n;
        written += n;
    }

    heldSilence = 0;
    return true;
}

bool WavOutput::finish (juce::int64 minimumLength)
{
    if (! flushSilence (juce::jmin (heldSilence, minimumLength - written)))
        return false;

    writer.reset(); // completes the header

    // The writer cannot report a failure of its last writes, made as it
    // closes the file (a disk that fills at the very end): the stream keeps
    // it, and the file is checked to hold every sample, as the smallest WAV
    // header is 44 bytes.
    const auto dataBytes = written * numChannels * (bitDepth / 8);

    if (streamError != 0 || scratch.size() < 44 + dataBytes)
        return failWith (cannotWrite() + " (disk full?)");

    return deliver (scratch, destination, target, lastError);
}

double WavOutput::rmsLevel() const noexcept
{
    return written > 0 ? std::sqrt (sumOfSquares / ((double) written * numChannels)) : 0.0;
}

void WavOutput::printSummary (std::ostream& out) const
{
    out << "wrote " << target.describe().unquoted() << ": " << juce::String ((double) written / sampleRate, 2)
        << " s at " << sampleRate << " Hz, " << numChannels << " channel" << (numChannels == 1 ? "" : "s") << ", "
        << bitDepth << " bit" << (bitDepth == 32 ? " float" : "") << "; peak " << decibels (peak) << ", RMS "
        << decibels (rmsLevel()) << std::endl;

    if (peak > 1.0f && bitDepth != 32)
        out << "note: the output clips; lower the volume or write 32 bit float" << std::endl;
}
} // namespace rezudo
