/*
 * Gathers writes to a borrowed descriptor in a 64 KiB buffer and passes them on with write(2),
 * retrying after EINTR and short writes. The first errno seen is stored once into the caller's int
 * and never overwritten. `position` counts the bytes accepted, not those written, and
 * `setPosition` flushes before it seeks.
 */
#include "FdOutputStream.h"

#include <cerrno>

#include <unistd.h>

namespace rezudo
{
namespace
{
constexpr size_t gatherSize = 64 * 1024;
}

FdOutputStream::FdOutputStream (int f, int& error) : fd (f), firstError (error)
{
    pending.reserve (gatherSize);
}

FdOutputStream::~FdOutputStream()
{
    flushPending();
}

bool FdOutputStream::writeOut (const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto n = ::write (fd, data, numBytes);

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
        {
            if (firstError == 0)
                firstError = n < 0 ? errno : EIO;
            return false;
        }

        data += n;
        numBytes -= (size_t) n;
    }

    return true;
}

bool FdOutputStream::flushPending()
{
    const bool ok = writeOut (pending.data(), pending.size());
    // Cleared even after a failure, so bytes that could not be written are dropped.
    pending.clear();
    return ok;
}

void FdOutputStream::flush()
{
    flushPending();
}

bool FdOutputStream::setPosition (juce::int64 newPosition)
{
    if (! flushPending())
        return false;

    if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
    {
        if (firstError == 0)
            firstError = errno;
        return false;
    }

    position = newPosition;
    return true;
}

bool FdOutputStream::write (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    // Advanced before anything is written, so it still counts bytes that later fail.
    position += (juce::int64) numBytes;

    // With 60 KiB pending and 8 KiB arriving, the sum exceeds 64 KiB, so pending is flushed and
    // the 8 KiB starts a new gather; a 100 KiB write goes straight out after the flush.
    if (pending.size() + numBytes <= gatherSize)
    {
        pending.insert (pending.end(), bytes, bytes + numBytes);
        return true;
    }

    if (! flushPending())
        return false;

    if (numBytes > gatherSize)
        return writeOut (bytes, numBytes);

    pending.insert (pending.end(), bytes, bytes + numBytes);
    return true;
}
} // namespace rezudo
