// What rezudo-render does to the path it is given as its output: whatever
// that path names (a link, a file with other names, a device, a FIFO,
// standard output, the MIDI input itself) it is written as that kind of
// thing, never replaced by something else, and a render that is stopped
// leaves nothing behind.

#include "RenderTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <functional>

extern char** environ;

using namespace vyr::test;

namespace
{
struct stat statOf (const juce::File& file)
{
    struct stat info = {};
    EXPECT_EQ (stat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    return info;
}

bool isSymbolicLink (const juce::File& file)
{
    struct stat info = {};
    return lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// Bytes compared with a message that says where they part, rather than
// gtest's dump of the two objects.
testing::AssertionResult sameBytes (const juce::MemoryBlock& got, const juce::MemoryBlock& expected)
{
    if (got == expected)
        return testing::AssertionSuccess();

    size_t i = 0;
    while (i < got.getSize() && i < expected.getSize() && got[i] == expected[i])
        ++i;

    return testing::AssertionFailure() << got.getSize() << " bytes where " << expected.getSize()
                                       << " were expected, the first difference at byte " << i;
}

// A folder's entries as one line, readable in a failure.
juce::String listing (const ScratchFolder& folder)
{
    return folder.fileNames().joinIntoString (" ");
}

juce::String firstLine (const juce::String& text)
{
    return text.upToFirstOccurrenceOf ("\n", false, false);
}

struct Spawned
{
    int status = -1;
    juce::MemoryBlock out; // what came through the pipe on standard output
    juce::String err;
};

// Runs the renderer in `folder` with its standard output on a pipe that is
// read to the end, or on `stdoutFd` when one is given, and its standard
// error in a file.
Spawned runThroughPipe (const juce::StringArray& args, const juce::File& folder, int stdoutFd = -1)
{
    Spawned result;
    juce::TemporaryFile errFile;
    int pipeFds[2];

    if (pipe2 (pipeFds, O_CLOEXEC) != 0)
    {
        ADD_FAILURE() << "pipe2 failed";
        return result;
    }

    ExecArguments exec (rendererBinary(), args);

    const auto errPath = errFile.getFile().getFullPathName().toStdString();
    const auto folderPath = folder.getFullPathName().toStdString();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, stdoutFd >= 0 ? stdoutFd : pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np (&actions, folderPath.c_str());

    pid_t pid = -1;
    const int spawned = posix_spawn (&pid, exec.argv[0], &actions, nullptr, exec.argv.data(), exec.envp.data());
    posix_spawn_file_actions_destroy (&actions);
    close (pipeFds[1]);

    if (spawned != 0)
    {
        close (pipeFds[0]);
        ADD_FAILURE() << "posix_spawn failed: " << std::strerror (spawned);
        return result;
    }

    char chunk[65536];
    for (ssize_t n; (n = read (pipeFds[0], chunk, sizeof (chunk))) != 0;)
        if (n > 0)
            result.out.append (chunk, (size_t) n);
        else if (errno != EINTR)
            break;

    close (pipeFds[0]);
    waitpid (pid, &result.status, 0);
    result.err = errFile.getFile().loadFileAsString();
    return result;
}

// Reads a FIFO from the moment a writer opens it until that writer closes
// it. The FIFO is opened without waiting, so a renderer that never opens it
// fails the test instead of hanging it.
std::optional<juce::MemoryBlock> readFifo (const juce::File& fifo, BackgroundProgram& writer, int seconds)
{
    const int fd = open (fifo.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return std::nullopt;

    juce::MemoryBlock data;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000;
    bool writerCame = false;
    char chunk[65536];

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        pollfd p { fd, POLLIN, 0 };

        // Until a writer comes, a FIFO reads as empty rather than ended.
        if (poll (&p, 1, 100) <= 0)
        {
            if (! writerCame && ! writer.isRunning())
                break;
            continue;
        }

        const auto n = read (fd, chunk, sizeof (chunk));

        if (n > 0)
        {
            writerCame = true;
            data.append (chunk, (size_t) n);
        }
        else if (n == 0 && (writerCame || (p.revents & POLLHUP) != 0))
        {
            close (fd);
            return data;
        }
    }

    close (fd);
    return std::nullopt;
}

// Each test works in a folder of its own and compares what it gets with the
// same render written to a new file elsewhere, byte for byte: that holds the
// header as well as the audio.
class OutputPath : public ::testing::Test
{
protected:
    ScratchFolder scratch, elsewhere;
    const juce::File midi = elsewhere.file ("phrase.mid");
    juce::MemoryBlock reference;

    void SetUp() override
    {
        writeMidiFile (midi, { { 57, 0.1, 0.5, 100 }, { 64, 0.3, 0.7, 90 } });
        const auto file = elsewhere.file ("reference.wav");
        const auto result = runRenderer (args (file.getFullPathName()));
        ASSERT_TRUE (result.exitedWith (0)) << result.err;
        reference = bytesOf (file);
        ASSERT_GT (reference.getSize(), 44u);
    }

    juce::StringArray args (const juce::String& output) const
    {
        return { "--midi", midi.getFullPathName(), "-q", "-o", output };
    }

    juce::File file (const juce::String& name) const { return scratch.file (name); }
};
} // namespace

// A regular file is replaced in one step, as itself: the links that lead to
// it stay links, its other hard links see the new content, and its mode is
// kept.
TEST_F (OutputPath, AnExistingFileIsReplacedAsItself)
{
    struct Case
    {
        const char* name;
        std::function<juce::String()> prepare; // makes the files, returns the -o argument
        std::function<void()> check;
        juce::StringArray filesAfter;
    };

    const auto linkTo = [] (const char* target, const juce::File& at)
    { ASSERT_EQ (symlink (target, at.getFullPathName().toRawUTF8()), 0); };

    const Case cases[] = {
        { "a symbolic link: its target is replaced and the link stays",
          [&]
          {
              file ("take.wav").replaceWithText ("an earlier take");
              linkTo ("take.wav", file ("latest.wav"));
              return file ("latest.wav").getFullPathName();
          },
          [&]
          {
              EXPECT_TRUE (isSymbolicLink (file ("latest.wav")));
              EXPECT_EQ (file ("latest.wav").getLinkedTarget(), file ("take.wav"));
              EXPECT_TRUE (sameBytes (bytesOf (file ("take.wav")), reference));
          },
          { "latest.wav", "take.wav" } },
        { "a chain of links into another folder",
          [&]
          {
              file ("takes").createDirectory();
              file ("takes/take.wav").replaceWithText ("an earlier take");
              linkTo ("take.wav", file ("takes/hop.wav"));
              linkTo ("takes/hop.wav", file ("latest.wav"));
              return file ("latest.wav").getFullPathName();
          },
          [&]
          {
              EXPECT_TRUE (isSymbolicLink (file ("latest.wav")));
              EXPECT_TRUE (isSymbolicLink (file ("takes/hop.wav")));
              EXPECT_TRUE (sameBytes (bytesOf (file ("takes/take.wav")), reference));
              EXPECT_EQ (file ("takes").findChildFiles (juce::File::findFilesAndDirectories, false).size(), 2);
          },
          { "latest.wav", "takes" } },
        { "a symbolic link to a file not made yet: the file is made",
          [&]
          {
              linkTo ("take.wav", file ("latest.wav"));
              return file ("latest.wav").getFullPathName();
          },
          [&]
          {
              EXPECT_TRUE (isSymbolicLink (file ("latest.wav")));
              EXPECT_TRUE (sameBytes (bytesOf (file ("take.wav")), reference));
          },
          { "latest.wav", "take.wav" } },
        { "a hard link: both names lead to the new content",
          [&]
          {
              file ("a.wav").replaceWithText ("an earlier take");
              EXPECT_EQ (
                  link (file ("a.wav").getFullPathName().toRawUTF8(), file ("b.wav").getFullPathName().toRawUTF8()), 0);
              return file ("a.wav").getFullPathName();
          },
          [&]
          {
              EXPECT_EQ (statOf (file ("a.wav")).st_ino, statOf (file ("b.wav")).st_ino);
              EXPECT_EQ (statOf (file ("a.wav")).st_nlink, 2u);
              EXPECT_TRUE (sameBytes (bytesOf (file ("b.wav")), reference));
          },
          { "a.wav", "b.wav" } },
        { "a file's mode",
          [&]
          {
              file ("take.wav").replaceWithText ("an earlier take");
              chmod (file ("take.wav").getFullPathName().toRawUTF8(), 0640);
              return file ("take.wav").getFullPathName();
          },
          [&]
          {
              EXPECT_EQ (statOf (file ("take.wav")).st_mode & 07777, 0640u);
              EXPECT_TRUE (sameBytes (bytesOf (file ("take.wav")), reference));
          },
          { "take.wav" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto output = c.prepare();
        const auto result = runRenderer (args (output));

        EXPECT_TRUE (result.exitedWith (0)) << result.err;
        c.check();
        EXPECT_EQ (listing (scratch), c.filesAfter.joinIntoString (" "));

        for (const auto& f : scratch.path().findChildFiles (juce::File::findFilesAndDirectories, false))
            f.isDirectory() && ! isSymbolicLink (f) ? f.deleteRecursively() : f.deleteFile();
    }
}

TEST_F (OutputPath, AnExistingFileKeepsItsOwnerAndGroup)
{
    // Only root can give a file to someone else, which is what shows that
    // the owner of the file replaced is kept rather than taken from the
    // user who renders.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to make a file that belongs to another user";

    const auto take = file ("take.wav");
    take.replaceWithText ("someone else's take");
    ASSERT_EQ (chown (take.getFullPathName().toRawUTF8(), 4321, 4322), 0);
    ASSERT_EQ (chmod (take.getFullPathName().toRawUTF8(), 0664), 0);

    const auto result = runRenderer (args (take.getFullPathName()));

    EXPECT_TRUE (result.exitedWith (0)) << result.err;
    const auto info = statOf (take);
    EXPECT_EQ (info.st_uid, 4321u);
    EXPECT_EQ (info.st_gid, 4322u);
    EXPECT_EQ (info.st_mode & 07777, 0664u);
    EXPECT_TRUE (sameBytes (bytesOf (take), reference));
}

// A FIFO is read by another program as the render is written: it must get a
// whole WAV file, header and all, though a FIFO cannot seek back to the
// header. Reading from it shows exactly what the reader gets.
TEST_F (OutputPath, AFifoGetsTheWholeFile)
{
    const auto fifo = file ("listen");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);

    BackgroundProgram renderer (rendererBinary(), args (fifo.getFullPathName()), {}, elsewhere.file ("log.txt"));
    ASSERT_TRUE (renderer.started());

    const auto received = readFifo (fifo, renderer, 120);
    const auto status = renderer.stop (0, 30); // signal 0 sends nothing: this waits for it to end

    ASSERT_TRUE (received.has_value()) << elsewhere.file ("log.txt").loadFileAsString();
    EXPECT_TRUE (sameBytes (*received, reference));
    ASSERT_TRUE (status.has_value());
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << "status " << *status;

    struct stat info = {};
    ASSERT_EQ (lstat (fifo.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    EXPECT_EQ (listing (scratch), "listen");
}

// A device is written into and stays a device. As root the test makes its
// own nodes for the null and full devices, so that the renderer running as
// root can only ever damage the test's own copies.
TEST_F (OutputPath, ADeviceIsWrittenIntoAndStaysADevice)
{
    struct Case
    {
        const char* device;
        unsigned int minor;
        int exitCode;
        const char* error; // empty: none
    };

    const Case cases[] = {
        { "null", 3, 0, "" },
        { "full", 7, 1, "no space left on device" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.device);
        auto node = file (c.device);

        if (mknod (node.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, c.minor)) != 0)
        {
            ASSERT_NE (geteuid(), 0u) << "root could not make a device node: " << std::strerror (errno);
            node = juce::File ("/dev").getChildFile (c.device);
        }

        const auto result = runRenderer (args (node.getFullPathName()));

        EXPECT_EQ (result.exitCode(), c.exitCode) << result.err;
        EXPECT_EQ (firstLine (result.err),
                   *c.error == 0 ? ""
                                 : "rezudo-render: error: cannot write \"" + node.getFullPathName() + "\": " + c.error);

        struct stat info = {};
        ASSERT_EQ (lstat (node.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_TRUE (S_ISCHR (info.st_mode));
        EXPECT_EQ (info.st_rdev, makedev (1, c.minor));
    }
}

// What is copied into place is rendered in $TMPDIR first; a folder there
// that cannot take it is named, and the device is left alone.
TEST_F (OutputPath, AStreamsTemporaryFolderThatCannotBeWrittenIsNamed)
{
    auto node = file ("null");

    if (mknod (node.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) != 0)
        node = juce::File ("/dev/null");

    const auto missing = file ("no such folder");
    const auto result = runProgram (rendererBinary(), args (node.getFullPathName()),
                                    { { "TMPDIR", missing.getFullPathName().toStdString() } });

    EXPECT_TRUE (result.exitedWith (1)) << result.err;
    EXPECT_EQ (result.err.trimEnd(), "rezudo-render: error: cannot write a temporary file in \"" +
                                         missing.getFullPathName() + "\" for \"" + node.getFullPathName() +
                                         "\": no such file or directory");
}

// "-" is standard output: a pipe gets the same file as a render to disk and
// nothing else, and the summary that would have gone there goes to stderr.
// So does a path that leads to it.
TEST_F (OutputPath, StandardOutputCarriesTheWavAndNothingElse)
{
    struct Case
    {
        const char* output;
        const char* summary;
    };

    // /dev/stdout is a link that leads to the pipe itself, which has no path.
    for (const auto& c : { Case { "-", "wrote standard output: " }, Case { "/dev/stdout", "wrote /dev/stdout: " } })
    {
        SCOPED_TRACE (c.output);
        const auto result = runThroughPipe ({ "--midi", midi.getFullPathName(), "-o", c.output }, scratch.path());

        EXPECT_TRUE (WIFEXITED (result.status) && WEXITSTATUS (result.status) == 0) << result.err;
        EXPECT_TRUE (sameBytes (result.out, reference));
        EXPECT_TRUE (result.err.startsWith (c.summary)) << result.err;
        EXPECT_EQ (listing (scratch), "");
    }

    // A terminal is refused: nothing there can read a WAV file.
    const int terminal = posix_openpt (O_RDWR | O_NOCTTY);

    if (terminal < 0 || grantpt (terminal) != 0 || unlockpt (terminal) != 0)
        GTEST_SKIP() << "no pseudo-terminal to try standard output on a terminal";

    const int follower = open (ptsname (terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE (follower, 0);
    const auto onTerminal = runThroughPipe ({ "--midi", midi.getFullPathName(), "-o", "-" }, scratch.path(), follower);
    close (follower);
    close (terminal);

    EXPECT_TRUE (WIFEXITED (onTerminal.status) && WEXITSTATUS (onTerminal.status) == 1) << onTerminal.status;
    EXPECT_EQ (onTerminal.err.trimEnd(), "rezudo-render: error: cannot write standard output: it is a terminal "
                                         "(redirect it to a file or a pipe)");
    EXPECT_EQ (listing (scratch), "");
}

// The MIDI file is never written over, however the output reaches it, and
// the mistake is named before anything is loaded.
TEST_F (OutputPath, TheMidiInputIsRefusedAsTheOutput)
{
    const auto input = file ("song.mid");
    ASSERT_TRUE (midi.copyFileTo (input));
    ASSERT_EQ (symlink ("song.mid", file ("alias.mid").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (link (input.getFullPathName().toRawUTF8(), file ("second.mid").getFullPathName().toRawUTF8()), 0);
    const auto original = bytesOf (input);
    const auto before = listing (scratch);

    struct Case
    {
        const char* name;
        juce::String output;
        bool appendStandardOutput; // standard output opened on the input, as `>> song.mid` does
    };

    const Case cases[] = {
        { "the same path", input.getFullPathName(), false },
        { "the same file by a relative path", "./song.mid", false },
        { "a symbolic link to it", file ("alias.mid").getFullPathName(), false },
        { "another hard link to it", file ("second.mid").getFullPathName(), false },
        { "standard output appended to it", "-", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int appended =
            c.appendStandardOutput ? open (input.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
        const auto result = runThroughPipe ({ "--midi", "song.mid", "-o", c.output }, scratch.path(), appended);

        if (appended >= 0)
            close (appended);

        EXPECT_TRUE (WIFEXITED (result.status) && WEXITSTATUS (result.status) == 2) << "status " << result.status;
        EXPECT_TRUE (result.err.startsWith ("rezudo-render: error: cannot write ")) << result.err;
        EXPECT_TRUE (result.err.trimEnd().endsWith (": it is the MIDI file being read")) << result.err;
        EXPECT_EQ (result.err.trimEnd().indexOfChar ('\n'), -1) << result.err;
        EXPECT_TRUE (sameBytes (bytesOf (input), original));
        EXPECT_EQ (listing (scratch), before);
    }
}

namespace
{
// A render that runs for minutes: a note held for ten minutes, played in
// tiny blocks at the highest rate.
class StoppedRender : public OutputPath
{
protected:
    const juce::File longMidi = elsewhere.file ("long.mid");

    void SetUp() override { writeMidiFile (longMidi, { { 57, 0.0, 600.0, 100 } }); }

    // The renderer is writing audio: one of its descriptors is a file in the
    // folder of its output, past the size of any header.
    static bool isWritingInto (int pid, const juce::File& folder)
    {
        const auto prefix = folder.getFullPathName() + "/";

        for (const auto& fd : juce::File ("/proc/" + juce::String (pid) + "/fd")
                                  .findChildFiles (juce::File::findFilesAndDirectories, false))
        {
            char target[PATH_MAX];
            const auto length = readlink (fd.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);

            if (length <= 0 || ! juce::String::fromUTF8 (target, (int) length).startsWith (prefix))
                continue;

            struct stat info = {};
            if (stat (fd.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) && info.st_size > 65536)
                return true;
        }

        return false;
    }

    // Starts the long render into out.wav, which holds an earlier take, and
    // waits until it is writing audio.
    std::unique_ptr<BackgroundProgram> startLongRender()
    {
        file ("out.wav").replaceWithText ("an earlier take");
        auto renderer = std::make_unique<BackgroundProgram> (
            rendererBinary(),
            juce::StringArray { "--midi", longMidi.getFullPathName(), "--rate", "384000", "--block", "16", "-o",
                                file ("out.wav").getFullPathName() },
            std::map<std::string, std::string> {}, elsewhere.file ("log.txt"));

        const auto deadline = juce::Time::getMillisecondCounter() + 120 * 1000;

        while (renderer->isRunning() && ! isWritingInto (renderer->processId(), scratch.path()) &&
               juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (20);

        EXPECT_TRUE (renderer->isRunning()) << elsewhere.file ("log.txt").loadFileAsString();
        EXPECT_TRUE (isWritingInto (renderer->processId(), scratch.path())) << "the render never got under way";
        return renderer;
    }
};
} // namespace

// Stopped part-way, the renderer removes what it was writing and ends with
// 128 + the signal, as a shell reports a stopped program; the earlier file
// stays as it was.
TEST_F (StoppedRender, ASignalLeavesNothingAndTheEarlierFile)
{
    for (const int sig : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (strsignal (sig));
        auto renderer = startLongRender();
        const auto status = renderer->stop (sig, 30);

        ASSERT_TRUE (status.has_value()) << "still running";
        EXPECT_TRUE (WIFEXITED (*status)) << "status " << *status;
        EXPECT_EQ (WEXITSTATUS (*status), 128 + sig);
        EXPECT_EQ (listing (scratch), "out.wav");
        EXPECT_EQ (file ("out.wav").loadFileAsString(), "an earlier take");
    }
}

// Nothing can catch SIGKILL, which stands here for any crash: where the
// filesystem has unnamed files, the file being written never had a name to
// leave behind.
TEST_F (StoppedRender, AKilledRenderLeavesNothing)
{
    const int probe = open (scratch.path().getFullPathName().toRawUTF8(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);

    if (probe < 0)
        GTEST_SKIP() << "this filesystem has no unnamed files (O_TMPFILE): a named one is left by SIGKILL";

    close (probe);
    auto renderer = startLongRender();
    const auto status = renderer->stop (SIGKILL, 30);

    ASSERT_TRUE (status.has_value()) << "still running";
    EXPECT_TRUE (WIFSIGNALED (*status) && WTERMSIG (*status) == SIGKILL) << "status " << *status;
    EXPECT_EQ (listing (scratch), "out.wav");
    EXPECT_EQ (file ("out.wav").loadFileAsString(), "an earlier take");
}
