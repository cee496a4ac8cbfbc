#pragma once

#include <juce_events/juce_events.h>

#include <dlfcn.h>

// What a test that opens windows needs from the host's side.
namespace vyr::test
{
// Lets the message loop deliver what is queued: repaints, attachment updates,
// a hosted plug-in's controller messages.
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The framework installs its forgiving X error handler only in stand-alone
// apps; inside a plug-in the host provides one. Without a window manager some
// of the framework's window-property requests name atoms that do not exist,
// which Xlib's default handler would turn into an exit, so a test that puts a
// window on screen plays the host and installs a handler that ignores them.
// libX11 is loaded at run time, as the framework itself does, so the test
// binary needs no link-time X dependency.
inline void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}
} // namespace vyr::test
