#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// A juce::OutputStream over a file descriptor it does not own, for the WAV
// writer. The writer seeks back to its header at the end, so the descriptor
// must be a seekable file. Writes are gathered: a render in blocks of a few
// samples would otherwise make a system call for every block.
//
// The writer cannot report a failure of the writes it makes as it closes,
// and it deletes the stream, so the first failure's errno is kept in a
// place the caller owns.
namespace rezudo
{
class FdOutputStream : public juce::OutputStream
{
public:
    FdOutputStream (int fd, int& firstError);
    ~FdOutputStream() override;

    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t numBytes) override;

private:
    bool writeOut (const char* data, size_t numBytes);
    bool flushPending();

    const int fd;
    int& firstError;
    std::vector<char> pending;
    juce::int64 position = 0;
};
} // namespace rezudo
