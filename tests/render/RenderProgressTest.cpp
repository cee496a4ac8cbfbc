#include "render/RenderProgress.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <sstream>

using namespace vyr::test;

namespace
{
constexpr double started = 50000.0; // any point on the millisecond counter

// The rows a terminal shows after being sent this text: a line feed starts a
// new row, a carriage return goes back to the start of the row and what
// follows overwrites what was there. Trailing spaces cannot be seen, so they
// are dropped, and so is the empty row after a final line feed.
juce::StringArray screenRows (const std::string& text)
{
    juce::StringArray rows;
    std::string row;
    size_t column = 0;

    for (const char c : text)
    {
        if (c == '\n')
        {
            rows.add (juce::String::fromUTF8 (row.c_str()).trimEnd());
            row.clear();
            column = 0;
        }
        else if (c == '\r')
        {
            column = 0;
        }
        else
        {
            if (column < row.size())
                row[column] = c;
            else
                row.push_back (c);
            ++column;
        }
    }

    if (! row.empty())
        rows.add (juce::String::fromUTF8 (row.c_str()).trimEnd());

    return rows;
}

struct TerminalRun
{
    int status = -1; // the raw wait status
    std::string written;
};

// Runs the renderer with stdin, stdout and stderr on a pseudo-terminal, as
// from an interactive shell, and collects all it writes there. A file size
// limit other than 0 makes writing a file fail past that size, as on a full
// disk.
TerminalRun runRendererOnTerminal (const juce::StringArray& args, rlim_t fileSizeLimit = 0)
{
    // Built before the fork, so the child only calls what is safe there.
    ExecArguments exec (rendererBinary(), args);

    winsize size {};
    size.ws_row = 24;
    size.ws_col = 200;
    int terminal = -1;
    const pid_t pid = forkpty (&terminal, nullptr, nullptr, &size);

    if (pid == 0)
    {
        if (fileSizeLimit > 0)
        {
            // Ignored, the signal a write past the limit raises makes the
            // write fail instead of ending the process; this survives exec.
            signal (SIGXFSZ, SIG_IGN);
            const rlimit limit { fileSizeLimit, fileSizeLimit };
            setrlimit (RLIMIT_FSIZE, &limit);
        }

        execv (exec.argv[0], exec.argv.data());
        _exit (127);
    }

    TerminalRun run;

    if (pid < 0)
        return run;

    // Reading ends when the program and its output are gone (Linux then
    // reports EIO), or at a generous deadline if it hangs.
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;
    char buffer[4096];

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        pollfd ready { terminal, POLLIN, 0 };

        if (poll (&ready, 1, 500) <= 0)
            continue;

        const auto n = read (terminal, buffer, sizeof (buffer));

        if (n > 0)
            run.written.append (buffer, (size_t) n);
        else if (n == 0 || errno != EINTR)
            break;
    }

    if (waitpid (pid, &run.status, WNOHANG) == 0)
    {
        kill (pid, SIGKILL);
        waitpid (pid, &run.status, 0);
    }

    close (terminal);
    return run;
}
} // namespace

TEST (RenderProgress, AppearsAfterASecondAtMostFiveTimesASecondAndIsWipedAtTheEnd)
{
    std::ostringstream out;
    const juce::String wipe = "\r" + juce::String::repeatedString (" ", 60) + "\r";

    {
        rezudo::RenderProgress progress (out, true);
        progress.start (started);

        progress.update (0.5, 3.0, started + 999.0);
        EXPECT_EQ (out.str(), "");

        progress.update (1.5, 3.0, started + 1000.0);
        EXPECT_EQ (out.str(), "\rrendering 1.5 s of at most 3.0 s (50 %)   ");

        progress.update (1.6, 3.0, started + 1199.0);
        progress.update (2.4, 3.0, started + 1200.0);
        EXPECT_EQ (out.str(), "\rrendering 1.5 s of at most 3.0 s (50 %)   "
                              "\rrendering 2.4 s of at most 3.0 s (80 %)   ");
        out.str ("");
    }

    EXPECT_EQ (juce::String (out.str()), wipe);
}

TEST (RenderProgress, ShortOrDisabledRendersStayQuiet)
{
    std::ostringstream out;

    {
        // Done within the second: nothing shown, so nothing to wipe.
        rezudo::RenderProgress progress (out, true);
        progress.start (started);
        progress.update (2.0, 2.0, started + 900.0);
    }

    {
        rezudo::RenderProgress progress (out, false);
        progress.start (started);
        for (double t = 0.0; t < 10000.0; t += 100.0)
            progress.update (t / 1000.0, 10.0, started + t);
    }

    EXPECT_EQ (out.str(), "");
}

TEST (RenderProgress, FinishedItLeavesWhatFollowsOnALineOfItsOwn)
{
    std::ostringstream out;

    {
        rezudo::RenderProgress progress (out, true);
        progress.start (started);
        progress.update (2.5, 3.0, started + 1500.0);
        ASSERT_EQ (screenRows (out.str()), juce::StringArray ("rendering 2.5 s of at most 3.0 s (83 %)"));

        progress.finish();
        out << "wrote out.wav\n";

        // A late update or the end of the object must not draw or wipe
        // over the line printed after it.
        progress.update (3.0, 3.0, started + 2000.0);
        progress.finish();
    }

    EXPECT_EQ (screenRows (out.str()), juce::StringArray ("wrote out.wav"));
    EXPECT_TRUE (juce::String (out.str()).endsWith ("wrote out.wav\n"));
}

// The program as a user sees it in a terminal: the progress line is gone by
// the time the summary or an error is printed, and neither is left standing
// on the end of it.
TEST (RenderProgress, OnATerminalTheSummaryAndAnErrorEachStandOnALineOfTheirOwn)
{
    ScratchFolder scratch;
    const auto target = scratch.file ("demo.wav");

    // The demo phrase one sample at a time at 96 kHz is slow enough (three
    // seconds here) for its progress to show.
    const juce::StringArray slow { "--rate", "96000", "--block", "1", "--bits", "16", "-o" };
    const auto render = [&] (const juce::File& file, rlim_t fileSizeLimit)
    {
        auto args = slow;
        args.add (file.getFullPathName());
        return runRendererOnTerminal (args, fileSizeLimit);
    };

    const auto before = juce::Time::getMillisecondCounterHiRes();
    double seconds = 0.0;

    {
        const auto run = render (target, 0);
        seconds = (juce::Time::getMillisecondCounterHiRes() - before) / 1000.0;
        const auto rows = screenRows (run.written);
        SCOPED_TRACE (rows.joinIntoString ("\n"));

        ASSERT_TRUE (WIFEXITED (run.status) && WEXITSTATUS (run.status) == 0) << "status " << run.status;
        ASSERT_NE (run.written.find ("\rrendering "), std::string::npos)
            << "the render took " << seconds << " s, ending before its progress showed, so this proves nothing";
        EXPECT_TRUE (rows[0].startsWith ("wrote " + target.getFullPathName() + ": "));
        EXPECT_FALSE (rows.joinIntoString ("\n").contains ("rendering"));
    }

    {
        // Writing fails part way through, as on a disk that fills up, at
        // the size the file reached about two seconds in at the first run's
        // pace, after its progress has shown.
        const auto fraction = juce::jlimit (0.4, 0.9, 2.0 / seconds);
        const auto run = render (scratch.file ("cut.wav"), (rlim_t) ((double) target.getSize() * fraction));
        const auto rows = screenRows (run.written);
        SCOPED_TRACE (rows.joinIntoString ("\n"));

        ASSERT_TRUE (WIFEXITED (run.status) && WEXITSTATUS (run.status) == 1) << "status " << run.status;
        ASSERT_NE (run.written.find ("\rrendering "), std::string::npos)
            << "the render failed before its progress showed, so this proves nothing";
        EXPECT_TRUE (rows[0].startsWith ("rezudo-render: error: cannot write")) << rows[0];
        EXPECT_FALSE (rows.joinIntoString ("\n").contains ("rendering"));
        EXPECT_EQ (scratch.fileNames(), juce::StringArray ("demo.wav"));
    }
}
