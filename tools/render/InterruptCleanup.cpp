#include "InterruptCleanup.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <initializer_list>

#include <unistd.h>

namespace rezudo
{
namespace
{
// Written only while `armed` is 0, so a handler never reads a half-copied path.
char armedPath[PATH_MAX];
volatile std::sig_atomic_t armed = 0;

// Only async-signal-safe calls from here on.
extern "C" void onInterrupt (int signal)
{
    if (armed != 0)
        unlink (armedPath);

    _exit (128 + signal);
}

extern "C" void onCrash (int signal)
{
    if (armed != 0)
        unlink (armedPath);

    // The handler was reset to the default as it was entered (SA_RESETHAND)
    // and the signal is not blocked (SA_NODEFER), so this ends the program
    // with the crash's own status, and a core file where one is wanted.
    raise (signal);
}

void handle (int signal, void (*handler) (int), int flags)
{
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset (&action.sa_mask);
    sigaction (signal, &action, nullptr);
}
} // namespace

void installInterruptHandlers()
{
    for (const int s : { SIGINT, SIGTERM, SIGHUP })
        handle (s, onInterrupt, 0);

    for (const int s : { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT })
        handle (s, onCrash, SA_RESETHAND | SA_NODEFER);

    std::signal (SIGPIPE, SIG_IGN);
}

bool removeOnInterrupt (const char* path)
{
    armed = 0;
    std::atomic_signal_fence (std::memory_order_seq_cst);

    if (std::strlen (path) >= sizeof (armedPath))
        return false;

    std::strcpy (armedPath, path);
    std::atomic_signal_fence (std::memory_order_seq_cst);
    armed = 1;
    return true;
}

void keepOnInterrupt()
{
    armed = 0;
    std::atomic_signal_fence (std::memory_order_seq_cst);
}
} // namespace rezudo
