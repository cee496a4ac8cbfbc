#pragma once

// How the renderer ends when it is told to stop. SIGINT, SIGTERM and SIGHUP
// end it at once with exit status 128 + the signal, as a shell reports a
// program it stopped, after removing the temporary file that has a name, if
// there is one. A crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) removes it
// too and then ends as the crash would have.
//
// SIGPIPE is ignored, so a reader that goes away is a write error with a
// message rather than a silent death.
namespace rezudo
{
void installInterruptHandlers();

// The file the handlers remove (one at a time: a render makes one), or none.
// The path is copied; paths too long to hold are refused (false), so the
// caller can choose a way that needs no name.
bool removeOnInterrupt (const char* path);
void keepOnInterrupt();
} // namespace rezudo
