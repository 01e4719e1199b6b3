#pragma once

// Clicks as the X server delivers them to a window (kept apart from JUCE's headers, which clash
// with Xlib's).

namespace XMouse
{
/** Moves the pointer to x, y inside the window (the toolkit finds what lies under it then). */
void moveTo (void* nativeWindowHandle, int x, int y);

/** Sends the window a press and a release of the left button at x, y inside it, and returns once
    the server has passed both on. */
void click (void* nativeWindowHandle, int x, int y);
} // namespace XMouse
