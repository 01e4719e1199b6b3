#pragma once

// What the window manager did with a top-level X11 window, asked of the X server itself rather
// than of the toolkit, whose picture of the window lags behind the window manager's frame: the
// inside area's place on the screen, the frame's size, the maximised state, and a move of the
// inside area that does not depend on whether the frame is drawn yet. Kept apart from JUCE's
// headers, which clash with Xlib's. Every function opens a connection of its own (a window id
// is the server's) and answers "unknown" without a display.

#include <array>
#include <optional>

namespace kx::x11
{
/** The inside area's top left corner on the screen, in the server's pixels. */
std::optional<std::array<int, 2>> insidePositionOnScreen (void* nativeWindowHandle);

/** The frame the window manager puts around the window (_NET_FRAME_EXTENTS): top, left,
    bottom, right; nothing while the window manager has not said, or without one. */
std::optional<std::array<int, 4>> frameExtents (void* nativeWindowHandle);

/** Asks the window manager to say now what frame it will draw around the window, before the
    window is shown (_NET_REQUEST_FRAME_EXTENTS); false without a window manager. */
bool requestFrameExtents (void* nativeWindowHandle);

/** True while the window manager keeps the window maximised (either way) or full screen. */
bool isMaximised (void* nativeWindowHandle);

/** True once a window manager has taken the window on (it has set WM_STATE, after reading the
    window's hints). */
bool isManagedByWindowManager (void* nativeWindowHandle);

/** True while the window's size hints carry size limits for the window manager. */
bool hasSizeLimits (void* nativeWindowHandle);

/** Sends the window's own connection a configure notice with the window's present geometry:
    the toolkit reads the window's bounds again and writes its size hints anew. */
void sendConfigureNotify (void* nativeWindowHandle);
} // namespace kx::x11
