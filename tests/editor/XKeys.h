#pragma once

// Sends a key press or release for an X keysym straight to a native window,
// as the X server would after a key stroke. The framework reads both the
// event and the "is the key down" state from it, which is how the on-screen
// keyboard decides which notes are held. Returns false without a display.
namespace vyr::test
{
bool sendXKeyEvent (void* nativeWindow, unsigned long keysym, bool press);

// The framework installs its forgiving X error handler only in stand-alone
// apps; inside a plug-in the host provides one. Without a window manager some
// of the framework's window-property requests name atoms that do not exist,
// which Xlib's default handler would turn into an exit, so a test that puts a
// window on screen plays the host and installs a handler that ignores them.
void ignoreXErrors();
} // namespace vyr::test
