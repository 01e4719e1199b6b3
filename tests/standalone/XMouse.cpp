/*
 * Moves the real pointer by a warp, but makes a click of two synthetic events sent straight to the
 * window, each call over its own X connection.
 */
#include "XMouse.h"

#include <X11/Xlib.h>

#include <cstdint>

namespace XMouse
{
void moveTo (void* handle, int x, int y)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    XWarpPointer (display, None, (Window) reinterpret_cast<std::uintptr_t> (handle), 0, 0, 0, 0, x, y);
    XSync (display, False);
    XCloseDisplay (display);
}

void click (void* handle, int x, int y)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    const auto window = (Window) reinterpret_cast<std::uintptr_t> (handle);
    Window child = None;
    int rootX = 0, rootY = 0;
    // The events carry the point relative to the window and to the root, so the root pair is
    // worked out from where the window is now.
    XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);

    XButtonEvent button {};
    button.display = display;
    button.window = window;
    button.root = DefaultRootWindow (display);
    button.subwindow = None;
    button.time = CurrentTime;
    button.x = x;
    button.y = y;
    button.x_root = rootX;
    button.y_root = rootY;
    button.same_screen = True;
    button.button = Button1;

    button.type = ButtonPress;
    XSendEvent (display, window, True, ButtonPressMask, reinterpret_cast<XEvent*> (&button));
    button.type = ButtonRelease;
    // The state tells which buttons were down just before the event: none for the press, the left
    // one for the release.
    button.state = Button1Mask;
    XSendEvent (display, window, True, ButtonReleaseMask, reinterpret_cast<XEvent*> (&button));
    XSync (display, False);
    XCloseDisplay (display);
}
} // namespace XMouse
