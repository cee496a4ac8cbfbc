/*
 * Loads libX11 at run time and uses it to build a synthetic key press or release and send it to
 * one native window. A function-local static resolves five Xlib symbols once. Each call to
 * sendXKeyEvent opens its own display connection, fills in the event, sends it, flushes, and
 * closes the connection. It returns false if the library or a symbol is missing, the window is
 * null, no display opens, or the keysym has no keycode.
 */
#include "XKeys.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <dlfcn.h>

// libX11 is loaded at run time, as the framework itself does, so the test
// binary needs no link-time X dependency.
namespace vyr::test
{
namespace
{
struct XLib
{
    XLib()
    {
        handle = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        // If the library is not found, every pointer stays null, so ok() is false and no event is
        // ever sent.
        if (handle == nullptr)
            return;

        openDisplay = reinterpret_cast<decltype (openDisplay)> (dlsym (handle, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype (closeDisplay)> (dlsym (handle, "XCloseDisplay"));
        keysymToKeycode = reinterpret_cast<decltype (keysymToKeycode)> (dlsym (handle, "XKeysymToKeycode"));
        sendEvent = reinterpret_cast<decltype (sendEvent)> (dlsym (handle, "XSendEvent"));
        flush = reinterpret_cast<decltype (flush)> (dlsym (handle, "XFlush"));
    }

    bool ok() const
    {
        return openDisplay != nullptr && closeDisplay != nullptr && keysymToKeycode != nullptr &&
               sendEvent != nullptr && flush != nullptr;
    }

    void* handle = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    KeyCode (*keysymToKeycode) (Display*, KeySym) = nullptr;
    Status (*sendEvent) (Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*flush) (Display*) = nullptr;
};

XLib& xlib()
{
    // Resolved on the first call and shared by every later one.
    static XLib x;
    return x;
}
} // namespace

bool sendXKeyEvent (void* nativeWindow, unsigned long keysym, bool press)
{
    auto& x = xlib();
    if (! x.ok() || nativeWindow == nullptr)
        return false;

    // A null name opens the display named by the DISPLAY environment variable.
    Display* display = x.openDisplay (nullptr);
    if (display == nullptr)
        return false;

    // The pointer carries the X window id itself rather than an address.
    const auto window = (Window) reinterpret_cast<std::uintptr_t> (nativeWindow);

    XEvent event {};
    event.xkey.type = press ? KeyPress : KeyRelease;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow (display);
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.x = event.xkey.y = 1;
    event.xkey.x_root = event.xkey.y_root = 1;
    event.xkey.state = 0;
    // A keysym with no key in the current keymap yields keycode 0, and the event is then not sent.
    event.xkey.keycode = x.keysymToKeycode (display, keysym);
    event.xkey.same_screen = True;

    const bool sent = event.xkey.keycode != 0 &&
                      x.sendEvent (display, window, True, press ? KeyPressMask : KeyReleaseMask, &event) != 0;
    // The connection is flushed and closed even when nothing was sent, so each call leaves none
    // open.
    x.flush (display);
    x.closeDisplay (display);
    return sent;
}
} // namespace vyr::test
