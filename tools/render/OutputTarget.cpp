#include "OutputTarget.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace rezudo
{
namespace
{
juce::String systemError (int error)
{
    return juce::String::fromUTF8 (std::strerror (error)).toLowerCase();
}

bool failWith (juce::String& error, const OutputTarget& target, const juce::String& reason)
{
    error = "cannot write " + target.describe() + ": " + reason;
    return false;
}

// The path a symbolic link that leads nowhere would have the file at, as
// opening it for writing would create it. False with errno set for a chain
// of links that never ends.
bool followToMissingFile (const juce::File& link, juce::File& end)
{
    auto current = link;

    for (int hop = 0; hop < 40; ++hop)
    {
        char buffer[PATH_MAX];
        const auto length = readlink (current.getFullPathName().toRawUTF8(), buffer, sizeof (buffer) - 1);

        if (length < 0)
        {
            // Not a link (any more): this is the file to create.
            end = current;
            return true;
        }

        const auto text = juce::String::fromUTF8 (buffer, (int) length);
        current = text.startsWith ("/") ? juce::File (text) : current.getParentDirectory().getChildFile (text);
    }

    errno = ELOOP;
    return false;
}

bool examineNewPath (const juce::File& file, const OutputTarget& target, Destination& destination, juce::String& error)
{
    const auto folder = file.getParentDirectory();
    const auto through =
        file == target.file ? juce::String() : " (the link leads to \"" + file.getFullPathName() + "\")";

    if (! folder.isDirectory())
        return failWith (error, target, "the folder does not exist" + through);

    if (access (folder.getFullPathName().toRawUTF8(), W_OK) != 0)
        return failWith (error, target, "the folder is not writable" + through);

    destination.kind = Destination::Kind::replace;
    destination.file = file;
    destination.exists = false;
    return true;
}

bool examineStandardOutput (const OutputTarget& target, Destination& destination, juce::String& error)
{
    struct stat info = {};

    if (fstat (target.descriptor, &info) != 0)
        return failWith (error, target, "it is closed");

    // A WAV file on a terminal is noise, and nothing there can read it.
    if (isatty (target.descriptor))
        return failWith (error, target, "it is a terminal (redirect it to a file or a pipe)");

    destination.kind = Destination::Kind::standardOutput;
    return true;
}

bool examineExisting (const juce::File& real, const struct stat& info, const OutputTarget& target,
                      Destination& destination, juce::String& error)
{
    const auto path = real.getFullPathName();

    if (S_ISDIR (info.st_mode))
        return failWith (error, target, "it is a folder");

    if (S_ISSOCK (info.st_mode))
        return failWith (error, target, "it is a socket");

    const bool stream = S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode) || S_ISFIFO (info.st_mode);

    if (! stream && ! S_ISREG (info.st_mode))
        return failWith (error, target, "it is not a file");

    destination.file = real;

    if (stream || info.st_nlink > 1)
    {
        if (access (path.toRawUTF8(), W_OK) != 0)
            return failWith (error, target, "it is not writable");

        destination.kind = stream ? Destination::Kind::stream : Destination::Kind::writeInPlace;
        return true;
    }

    if (access (real.getParentDirectory().getFullPathName().toRawUTF8(), W_OK) != 0)
        return failWith (error, target, "the folder is not writable");

    destination.kind = Destination::Kind::replace;
    destination.exists = true;
    destination.previous = info;
    return true;
}

// A replaced file keeps its mode and, where this user may give them, its
// owner and group (only root may give a file away). A set-id bit is kept
// only with the owner or group it was set for.
void keepOwnerAndMode (int fd, const struct stat& previous)
{
    bool ownerKept = fchown (fd, previous.st_uid, previous.st_gid) == 0;
    bool groupKept = ownerKept;

    if (! ownerKept)
    {
        groupKept = fchown (fd, (uid_t) -1, previous.st_gid) == 0;

        struct stat now = {};
        if (fstat (fd, &now) == 0)
        {
            ownerKept = now.st_uid == previous.st_uid;
            groupKept = groupKept || now.st_gid == previous.st_gid;
        }
    }

    auto mode = previous.st_mode & 07777;

    if (! ownerKept)
        mode &= ~(mode_t) S_ISUID;

    if (! groupKept)
        mode &= ~(mode_t) S_ISGID;

    fchmod (fd, mode);
}

bool copyInto (const ScratchFile& scratch, int fd, bool inPlace, juce::String& reason)
{
    const auto size = scratch.size();
    const auto failed = [&reason]
    {
        reason = systemError (errno);
        return false;
    };

    // Room for the whole file is claimed before a byte of the old one is
    // overwritten, so a full disk leaves it as it was. Filesystems that
    // cannot say in advance just get the copy.
    if (inPlace && fallocate (fd, 0, 0, (off_t) size) != 0)
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
            return failed();

    if (! scratch.copyTo (fd))
        return failed();

    if (inPlace && (ftruncate (fd, (off_t) size) != 0 || fsync (fd) != 0))
        return failed();

    return true;
}
} // namespace

OutputTarget OutputTarget::fromArgument (const juce::String& argument)
{
    if (argument == "-")
    {
        OutputTarget target (juce::File {});
        target.isStandardOutput = true;
        return target;
    }

    return OutputTarget (juce::File::getCurrentWorkingDirectory().getChildFile (argument));
}

void OutputTarget::keepStandardOutputForTheFile()
{
    if (! isStandardOutput || descriptor != STDOUT_FILENO)
        return;

    const int copy = fcntl (STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);

    // Closed or otherwise unusable: left as it is, for examine() to report.
    if (copy < 0)
        return;

    descriptor = copy;
    dup2 (STDERR_FILENO, STDOUT_FILENO);
}

juce::String OutputTarget::describe() const
{
    return isStandardOutput ? juce::String ("standard output") : "\"" + file.getFullPathName() + "\"";
}

bool examine (const OutputTarget& target, Destination& destination, juce::String& error)
{
    destination = {};

    if (target.isStandardOutput)
        return examineStandardOutput (target, destination, error);

    const auto given = target.file.getFullPathName();
    struct stat info = {};

    if (lstat (given.toRawUTF8(), &info) != 0)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            return examineNewPath (target.file, target, destination, error);

        return failWith (error, target, systemError (errno));
    }

    if (! S_ISLNK (info.st_mode))
        return examineExisting (target.file, info, target, destination, error);

    if (stat (given.toRawUTF8(), &info) != 0)
    {
        juce::File end;

        if (errno == ENOENT && followToMissingFile (target.file, end))
            return examineNewPath (end, target, destination, error);

        return failWith (error, target, systemError (errno));
    }

    // A device or FIFO reached through a link is opened through the link:
    // some (/dev/stdout) lead to a pipe that has no path of its own.
    if (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode) || S_ISFIFO (info.st_mode))
        return examineExisting (target.file, info, target, destination, error);

    char real[PATH_MAX];

    if (realpath (given.toRawUTF8(), real) == nullptr)
        return failWith (error, target, systemError (errno));

    return examineExisting (juce::File (juce::String::fromUTF8 (real)), info, target, destination, error);
}

juce::String cannotWrite (const OutputTarget& target, const Destination& destination)
{
    if (destination.kind == Destination::Kind::replace)
        return "cannot write " + target.describe();

    return "cannot write a temporary file in \"" + scratchFolder().getFullPathName() + "\" for " + target.describe();
}

juce::String outputProblem (const OutputTarget& target)
{
    Destination destination;
    juce::String error;

    if (! examine (target, destination, error))
        return error;

    // Trying costs nothing: an unnamed file vanishes as it is closed.
    if (destination.kind != Destination::Kind::replace)
        if (ScratchFile trial; ! trial.createAnonymous (scratchFolder()))
            return cannotWrite (target, destination) + ": " + systemError (errno);

    return {};
}

bool isSameFile (const OutputTarget& target, const juce::File& input)
{
    struct stat in = {}, out = {};

    if (stat (input.getFullPathName().toRawUTF8(), &in) != 0)
        return false;

    const int found = target.isStandardOutput ? fstat (target.descriptor, &out)
                                              : stat (target.file.getFullPathName().toRawUTF8(), &out);

    return found == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

bool reachesStandardOutput (const OutputTarget& target)
{
    if (target.isStandardOutput)
        return true;

    struct stat out = {}, file = {};
    return fstat (STDOUT_FILENO, &out) == 0 && stat (target.file.getFullPathName().toRawUTF8(), &file) == 0 &&
           out.st_dev == file.st_dev && out.st_ino == file.st_ino;
}

juce::File scratchFolder()
{
    if (const char* folder = std::getenv ("TMPDIR"); folder != nullptr && *folder != 0)
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (folder));

    return juce::File ("/tmp");
}

bool deliver (ScratchFile& scratch, const Destination& destination, const OutputTarget& target, juce::String& error)
{
    using Kind = Destination::Kind;
    juce::String reason;

    if (destination.kind == Kind::replace)
    {
        // On disk before it takes the old file's name, so a power cut
        // cannot leave the name on a file that was never written.
        if (fsync (scratch.descriptor()) != 0)
            return failWith (error, target, systemError (errno));

        if (destination.exists)
            keepOwnerAndMode (scratch.descriptor(), destination.previous);

        if (! scratch.moveTo (destination.file))
        {
            error = "cannot replace " + target.describe() + ": " + systemError (errno);
            return false;
        }

        return true;
    }

    if (destination.kind == Kind::standardOutput)
        return copyInto (scratch, target.descriptor, false, reason) || failWith (error, target, reason);

    // A FIFO's open waits here for its reader.
    const int fd = ::open (destination.file.getFullPathName().toRawUTF8(), O_WRONLY | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return failWith (error, target, systemError (errno));

    bool copied = copyInto (scratch, fd, destination.kind == Kind::writeInPlace, reason);

    if (::close (fd) != 0 && copied)
    {
        reason = systemError (errno);
        copied = false;
    }

    return copied || failWith (error, target, reason);
}
} // namespace rezudo
