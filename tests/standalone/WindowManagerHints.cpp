/*
 * Reads a window's WM_NORMAL_HINTS over a short-lived X connection of its own and copies only the
 * flagged fields, so whatever the window left unset stays empty.
 */
#include "WindowManagerHints.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace WindowManagerHints
{
Hints read (void* handle)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    Hints result;
    XSizeHints hints {};
    long supplied = 0;

    // Zero means the window has no such property; result then stays empty.
    if (XGetWMNormalHints (display, (Window) reinterpret_cast<std::uintptr_t> (handle), &hints, &supplied) != 0)
    {
        if ((hints.flags & (USPosition | PPosition)) != 0)
            result.position = std::array<int, 2> { hints.x, hints.y };

        if ((hints.flags & PMinSize) != 0)
            result.minimumSize = std::array<int, 2> { hints.min_width, hints.min_height };
    }

    XCloseDisplay (display);
    return result;
}
} // namespace WindowManagerHints
