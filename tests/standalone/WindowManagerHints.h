#pragma once

// What a window tells the window manager about itself in its size hints, read from the X server
// as the window manager reads it (kept apart from JUCE's headers, which clash with Xlib's).

#include <array>
#include <optional>

namespace WindowManagerHints
{
struct Hints
{
    /** The position the window asks the window manager to keep (user- or program-specified);
        nothing when the placing is left to the window manager. */
    std::optional<std::array<int, 2>> position;
    /** The smallest size the window manager should let the user give the window. */
    std::optional<std::array<int, 2>> minimumSize;
};

/** The window's size hints now; empty without a display or hints. */
Hints read (void* nativeWindowHandle);
} // namespace WindowManagerHints
