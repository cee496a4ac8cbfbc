#include "RenderTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/wait.h>

using namespace vyr::test;

namespace
{
// Finds the top-level window a process opened, by the _NET_WM_PID JUCE sets
// on it (Xvfb: no window manager, so JUCE's windows are children of the
// root). Other tests may have windows of their own on the same display.
Window findWindowOf (Display* display, pid_t pid)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    const Atom pidAtom = XInternAtom (display, "_NET_WM_PID", False);

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return 0;

    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;

        if (XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                &remaining, &data) == Success &&
            data != nullptr)
        {
            if (format == 32 && items == 1 && (pid_t) * reinterpret_cast<unsigned long*> (data) == pid)
                found = children[i];
            XFree (data);
        }
    }

    if (children != nullptr)
        XFree (children);
    return found;
}

std::string titleOf (Display* display, Window window)
{
    // JUCE names its windows in UTF-8, which XFetchName does not return.
    XTextProperty name {};
    std::string title;

    if (XGetWMName (display, window, &name) != 0 && name.value != nullptr)
    {
        title.assign (reinterpret_cast<const char*> (name.value), name.nitems);
        XFree (name.value);
    }

    return title;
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
        BackgroundProgram program (builtStandalone(), {}, { { "HOME", home.getFullPathName().toStdString() } },
                                   juce::File ("/dev/null"));
        ASSERT_TRUE (program.started());

        Window window = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);

        while (window == 0 && std::chrono::steady_clock::now() < deadline)
        {
            ASSERT_TRUE (program.isRunning()) << "the program ended by itself";
            window = findWindowOf (display, program.processId());
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        ASSERT_NE (window, 0u) << "no window appeared";
        EXPECT_EQ (titleOf (display, window), "VYR REZUDO");

        // A moment with the window up, so the audio and MIDI set-up has run.
        std::this_thread::sleep_for (std::chrono::milliseconds (500));
        ASSERT_TRUE (program.isRunning());

        const auto status = program.stop (SIGINT, 15);
        ASSERT_TRUE (status.has_value()) << "did not quit within 15 s";
        EXPECT_TRUE (WIFEXITED (*status)) << "ended by signal " << (WIFSIGNALED (*status) ? WTERMSIG (*status) : 0);
        EXPECT_EQ (WIFEXITED (*status) ? WEXITSTATUS (*status) : -1, 0);
        XSync (display, False);
        EXPECT_EQ (findWindowOf (display, program.processId()), 0u);
    }

    home.deleteRecursively();
    XCloseDisplay (display);
}
