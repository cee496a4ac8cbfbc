#include "RenderTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <thread>

using namespace vyr::test;

namespace
{
// Finds a top-level window by its title on the test's display (Xvfb: no
// window manager, so JUCE's windows are children of the root).
Window findWindow (Display* display, const char* title)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return 0;

    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        // JUCE names its windows in UTF-8, which XFetchName does not return.
        XTextProperty name {};
        if (XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
        {
            if (std::string (reinterpret_cast<const char*> (name.value), name.nitems) == title)
                found = children[i];
            XFree (name.value);
        }
    }

    if (children != nullptr)
        XFree (children);
    return found;
}

bool waitForExit (pid_t pid, int& status, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;

    while (std::chrono::steady_clock::now() < deadline)
    {
        if (waitpid (pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    return false;
}

} // namespace

// The standalone program opens its window under Xvfb (there is no sound card,
// which it may mention) and, asked to quit, closes and exits with status 0.
// JUCE's Linux message loop turns SIGINT into a quit request; SIGTERM is left
// to its default, which ends the process without a clean shutdown, so it is
// not one of the ways to ask.
TEST (Standalone, StartsUnderXvfbAndQuitsCleanlyWhenAsked)
{
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "no X display: run under xvfb-run";

    // Its settings go to a home of its own, not the tester's.
    juce::TemporaryFile homeName;
    const auto home = homeName.getFile();
    ASSERT_TRUE (home.createDirectory());

    {
        const auto program = builtStandalone().getFullPathName().toStdString();
        const auto homeSetting = ("HOME=" + home.getFullPathName()).toStdString();

        const pid_t pid = fork();
        if (pid == 0)
        {
            putenv (const_cast<char*> (homeSetting.c_str()));
            const int quiet = open ("/dev/null", O_WRONLY);
            dup2 (quiet, STDOUT_FILENO);
            dup2 (quiet, STDERR_FILENO);
            execl (program.c_str(), program.c_str(), (char*) nullptr);
            _exit (127);
        }
        ASSERT_GT (pid, 0);

        Window window = 0;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);

        while (window == 0 && std::chrono::steady_clock::now() < deadline)
        {
            ASSERT_EQ (waitpid (pid, &status, WNOHANG), 0) << "the program ended by itself, status " << status;
            window = findWindow (display, "VYR REZUDO");
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        if (window == 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            FAIL() << "no window titled VYR REZUDO appeared";
        }

        // A moment with the window up, so the audio and MIDI set-up has run.
        std::this_thread::sleep_for (std::chrono::milliseconds (500));
        ASSERT_EQ (waitpid (pid, &status, WNOHANG), 0);

        kill (pid, SIGINT);

        if (! waitForExit (pid, status, std::chrono::seconds (15)))
        {
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            FAIL() << "did not quit within 15 s";
        }

        EXPECT_TRUE (WIFEXITED (status)) << "ended by signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
        EXPECT_EQ (WIFEXITED (status) ? WEXITSTATUS (status) : -1, 0);
        XSync (display, False);
        EXPECT_EQ (findWindow (display, "VYR REZUDO"), 0u);
    }

    home.deleteRecursively();
    XCloseDisplay (display);
}
