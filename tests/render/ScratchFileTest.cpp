#include "render/ScratchFile.h"
#include "RenderTestSupport.h"
#include "render/InterruptCleanup.h"

#include <sys/resource.h>

#include <csignal>
#include <cstring>

using namespace vyr::test;
using Naming = rezudo::ScratchFile::Naming;

namespace
{
const char* describe (Naming naming)
{
    return naming == Naming::named ? "named, as without O_TMPFILE" : "unnamed where the filesystem allows";
}
} // namespace

// Either way it is made, the scratch file gives the target its whole content
// in one step, or, dropped, leaves the target as it was and nothing beside it.
TEST (ScratchFile, IsPlacedWholeOrNotAtAll)
{
    for (const auto naming : { Naming::unnamedWherePossible, Naming::named })
    {
        SCOPED_TRACE (describe (naming));
        ScratchFolder scratch;
        const auto target = scratch.file ("take.wav");
        target.replaceWithText ("an earlier take");

        {
            rezudo::ScratchFile dropped;
            ASSERT_TRUE (dropped.createBeside (target, naming)) << std::strerror (errno);
            ASSERT_EQ (write (dropped.descriptor(), "abc", 3), 3);

            if (naming == Naming::named)
                EXPECT_EQ (scratch.fileNames().size(), 2);
        }

        EXPECT_EQ (scratch.fileNames(), juce::StringArray ({ "take.wav" }));
        EXPECT_EQ (target.loadFileAsString(), "an earlier take");

        rezudo::ScratchFile placed;
        ASSERT_TRUE (placed.createBeside (target, naming)) << std::strerror (errno);
        ASSERT_EQ (write (placed.descriptor(), "a new take", 10), 10);
        ASSERT_TRUE (placed.moveTo (target)) << std::strerror (errno);

        EXPECT_EQ (target.loadFileAsString(), "a new take");
        EXPECT_EQ (scratch.fileNames(), juce::StringArray ({ "take.wav" }));
    }
}

// A named scratch file is what a stop or a crash could leave behind, so the
// handlers remove it: a stop then ends the program with 128 + the signal, a
// crash as the crash. The handlers end the process, so each case runs in a
// child of its own, which reports its own troubles by exit code.
TEST (ScratchFile, ANamedOneIsRemovedWhenTheProgramIsStoppedOrCrashes)
{
    struct Case
    {
        int signal;
        bool exits; // else it dies of the signal
    };

    const Case cases[] = {
        { SIGINT, true }, { SIGTERM, true }, { SIGHUP, true }, { SIGSEGV, false }, { SIGABRT, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (strsignal (c.signal));
        ScratchFolder scratch;
        const auto target = scratch.file ("take.wav");
        const pid_t pid = fork();

        if (pid == 0)
        {
            const rlimit noCoreFile {};
            setrlimit (RLIMIT_CORE, &noCoreFile);
            rezudo::installInterruptHandlers();
            rezudo::ScratchFile file;

            if (! file.createBeside (target, Naming::named))
                _exit (90);

            if (file.name().isEmpty() || access (file.name().toRawUTF8(), F_OK) != 0)
                _exit (91);

            raise (c.signal);
            _exit (92);
        }

        ASSERT_GT (pid, 0);
        int status = 0;
        ASSERT_EQ (waitpid (pid, &status, 0), pid);

        if (c.exits)
            EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 128 + c.signal) << "status " << status;
        else
            EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == c.signal) << "status " << status;

        EXPECT_EQ (scratch.fileNames(), juce::StringArray());
    }
}
