#pragma once

// Sends a key press or release for an X keysym straight to a native window,
// as the X server would after a key stroke. The framework reads both the
// event and the "is the key down" state from it, which is how the on-screen
// keyboard decides which notes are held. Returns false without a display.
namespace vyr::test
{
bool sendXKeyEvent (void* nativeWindow, unsigned long keysym, bool press);
} // namespace vyr::test
