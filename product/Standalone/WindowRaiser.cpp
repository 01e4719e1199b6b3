#include "WindowRaiser.h"

#include <X11/Xlib.h>

#include <cstdint>

void raiseX11Window (void* nativeWindowHandle)
{
    if (nativeWindowHandle == nullptr)
        return;

    // A window id is the server's: a connection of our own may raise the toolkit's window.
    if (auto* display = XOpenDisplay (nullptr))
    {
        XRaiseWindow (display, (Window) reinterpret_cast<std::uintptr_t> (nativeWindowHandle));
        XFlush (display);
        XCloseDisplay (display);
    }
}
