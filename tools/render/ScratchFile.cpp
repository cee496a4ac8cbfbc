#include "ScratchFile.h"

#include "InterruptCleanup.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rezudo
{
namespace
{
// An unnamed file is given a name by linking it through /proc/self/fd, which
// needs no privilege; without /proc mounted it could never be placed, so it
// is not made.
bool canNameUnnamedFiles()
{
    return access ("/proc/self/fd", X_OK) == 0;
}

juce::String freshName (const juce::File& folder, const juce::String& forName)
{
    const auto suffix = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).paddedLeft ('0', 16);
    return folder.getChildFile (forName + ".rezudo-" + suffix).getFullPathName();
}

bool restoreErrno (int saved)
{
    errno = saved;
    return false;
}

// Makes a new file under a fresh name in the folder. The name is handed to
// the interruption handlers before the file exists, so there is no moment in
// which a signal could leave it behind.
int createNamed (const juce::File& folder, const juce::String& forName, juce::String& path)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        path = freshName (folder, forName);

        if (! removeOnInterrupt (path.toRawUTF8()))
        {
            errno = ENAMETOOLONG;
            break;
        }

        const int fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (fd >= 0)
            return fd;

        const int error = errno;
        keepOnInterrupt();

        if (error != EEXIST)
        {
            errno = error;
            break;
        }
    }

    path.clear();
    return -1;
}

int createUnnamed (const juce::File& folder)
{
    return ::open (folder.getFullPathName().toRawUTF8(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}
} // namespace

ScratchFile::~ScratchFile()
{
    close();
}

void ScratchFile::close()
{
    if (fd >= 0)
        ::close (fd);

    fd = -1;

    if (path.isNotEmpty())
    {
        unlink (path.toRawUTF8());
        keepOnInterrupt();
        path.clear();
    }
}

bool ScratchFile::createBeside (const juce::File& target, Naming naming)
{
    close();
    folder = target.getParentDirectory();

    if (naming == Naming::unnamedWherePossible && canNameUnnamedFiles())
    {
        fd = createUnnamed (folder);

        // Any other failure (no permission, no space) is the folder's, and
        // the named file below meets it too and reports it.
        if (fd >= 0)
            return true;
    }

    fd = createNamed (folder, target.getFileName(), path);
    return fd >= 0;
}

bool ScratchFile::createAnonymous (const juce::File& where)
{
    close();
    folder = where;
    fd = createUnnamed (folder);

    if (fd >= 0)
        return true;

    fd = createNamed (folder, "rezudo-render", path);

    if (fd < 0)
        return false;

    unlink (path.toRawUTF8());
    keepOnInterrupt();
    path.clear();
    return true;
}

juce::int64 ScratchFile::size() const
{
    struct stat info = {};
    return fstat (fd, &info) == 0 ? (juce::int64) info.st_size : -1;
}

bool ScratchFile::linkIntoFolder (const juce::String& forName)
{
    const auto self = "/proc/self/fd/" + juce::String (fd);

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        path = freshName (folder, forName);

        if (! removeOnInterrupt (path.toRawUTF8()))
        {
            path.clear();
            return restoreErrno (ENAMETOOLONG);
        }

        if (linkat (AT_FDCWD, self.toRawUTF8(), AT_FDCWD, path.toRawUTF8(), AT_SYMLINK_FOLLOW) == 0)
            return true;

        const int error = errno;
        keepOnInterrupt();
        path.clear();

        if (error != EEXIST)
            return restoreErrno (error);
    }

    return restoreErrno (EEXIST);
}

bool ScratchFile::moveTo (const juce::File& target)
{
    // linkat cannot replace a file, so an unnamed file is first given a name
    // of its own beside the target and renamed from there.
    if (path.isEmpty() && ! linkIntoFolder (target.getFileName()))
        return false;

    if (rename (path.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        const int error = errno;
        close();
        return restoreErrno (error);
    }

    keepOnInterrupt();
    path.clear();
    return true;
}

bool ScratchFile::copyTo (int destination) const
{
    std::vector<char> chunk (256 * 1024);
    off_t offset = 0;

    for (;;)
    {
        const auto got = pread (fd, chunk.data(), chunk.size(), offset);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return false;

        if (got == 0)
            return true;

        offset += got;

        for (ssize_t done = 0; done < got;)
        {
            const auto n = ::write (destination, chunk.data() + done, (size_t) (got - done));

            if (n < 0 && errno == EINTR)
                continue;

            // Standard output may be a pipe another program left non-blocking.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            {
                pollfd ready { destination, POLLOUT, 0 };
                poll (&ready, 1, -1);
                continue;
            }

            if (n <= 0)
                return n < 0 ? false : restoreErrno (EIO);

            done += n;
        }
    }
}
} // namespace rezudo
