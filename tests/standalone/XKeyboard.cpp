/*
 * Acts on a window given by its native handle, each call over an X connection of its own that is
 * closed before it returns; without a display both calls do nothing.
 */
#include "XKeyboard.h"

#include <X11/Xlib.h>

#include <cstdint>

namespace XKeyboard
{
void focus (void* handle)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    XSetInputFocus (display, (Window) reinterpret_cast<std::uintptr_t> (handle), RevertToParent, CurrentTime);
    XFlush (display);
    XCloseDisplay (display);
}

void tap (void* handle, unsigned long keysym)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    XKeyEvent key {};
    key.display = display;
    key.window = (Window) reinterpret_cast<std::uintptr_t> (handle);
    key.root = DefaultRootWindow (display);
    key.subwindow = None;
    key.time = CurrentTime;
    key.x = key.y = key.x_root = key.y_root = 1;
    key.same_screen = True;
    key.keycode = XKeysymToKeycode (display, (KeySym) keysym);

    // One struct serves both events: only the type changes, so the release carries the same window
    // and keycode as the press.
    key.type = KeyPress;
    XSendEvent (display, key.window, True, KeyPressMask, reinterpret_cast<XEvent*> (&key));
    key.type = KeyRelease;
    XSendEvent (display, key.window, True, KeyReleaseMask, reinterpret_cast<XEvent*> (&key));
    XFlush (display);
    XCloseDisplay (display);
}
} // namespace XKeyboard
