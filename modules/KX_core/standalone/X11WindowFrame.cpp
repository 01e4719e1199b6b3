/*
 * Asks the X server about one window, or sends it an event, over a connection that lives for a
 * single call. Each public function opens the display, gives up with an empty or false answer when
 * the display or the handle is null, does its work and closes the connection on return. Property
 * reads go through readCardinals(), which checks the reply and frees it. Nothing is kept between
 * calls, so an answer holds only for the moment it was read.
 */
#include "KX_core/standalone/X11WindowFrame.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <memory>

namespace kx::x11
{
namespace
{
// unique_ptr calls its deleter only for a non-null pointer, so a failed XOpenDisplay never reaches
// XCloseDisplay.
struct DisplayCloser
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};

using Connection = std::unique_ptr<Display, DisplayCloser>;

Connection connect() { return Connection (XOpenDisplay (nullptr)); }

Window windowOf (void* handle) { return (Window) reinterpret_cast<std::uintptr_t> (handle); }

/** Up to maxItems 32-bit items of a window property (longs, as Xlib hands them), or nothing. */
template <typename Use>
bool readCardinals (Display* display, Window window, const char* name, Atom type, long maxItems, Use&& use)
{
    // True looks the name up without creating it. A name that was never interned on this server
    // cannot be a property of any window, so None already means "not set".
    const auto property = XInternAtom (display, name, True);

    if (property == None)
        return false;

    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;

    if (XGetWindowProperty (display, window, property, 0, maxItems, False, type, &actualType, &actualFormat, &count, &remaining, &data)
            != Success
        || data == nullptr)
        return false;

    // Xlib hands 32-bit items over as longs, so any other format would be misread here. A missing
    // property or one of another type arrives with a count of 0.
    const auto ok = actualFormat == 32 && count > 0;

    if (ok)
        use (reinterpret_cast<const long*> (data), count);

    // The buffer must be freed even when its contents were rejected. It is gone after this, so use
    // has to copy what it needs.
    XFree (data);
    return ok;
}

/** A window manager that follows the desktop conventions is running on the display. */
bool hasWindowManager (Display* display)
{
    auto found = false;
    readCardinals (display, DefaultRootWindow (display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1,
                   [&] (const long* items, unsigned long) { found = items[0] != 0; });
    return found;
}
} // namespace

std::optional<std::array<int, 2>> insidePositionOnScreen (void* handle)
{
    auto display = connect();

    if (display == nullptr || handle == nullptr)
        return {};

    int x = 0, y = 0;
    Window child = None;

    // Translating the window's own origin to the root gives a screen position however many frame
    // windows lie in between.
    if (! XTranslateCoordinates (display.get(), windowOf (handle), DefaultRootWindow (display.get()), 0, 0, &x, &y, &child))
        return {};

    return std::array<int, 2> { x, y };
}

std::optional<std::array<int, 4>> frameExtents (void* handle)
{
    auto display = connect();

    if (display == nullptr || handle == nullptr)
        return {};

    // Stays empty unless all four values arrive. Left 2, right 3, top 24, bottom 4 comes out as {
    // 24, 2, 4, 3 }.
    std::optional<std::array<int, 4>> result;
    readCardinals (display.get(), windowOf (handle), "_NET_FRAME_EXTENTS", XA_CARDINAL, 4, [&] (const long* items, unsigned long count) {
        // The property is left, right, top, bottom.
        if (count == 4)
            result = std::array<int, 4> { (int) items[2], (int) items[0], (int) items[3], (int) items[1] };
    });
    return result;
}

bool requestFrameExtents (void* handle)
{
    auto display = connect();

    if (display == nullptr || handle == nullptr || ! hasWindowManager (display.get()))
        return false;

    // The event goes to the root window, where the window manager listens, so the window it
    // concerns has to be named in the event itself.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = windowOf (handle);
    event.xclient.message_type = XInternAtom (display.get(), "_NET_REQUEST_FRAME_EXTENTS", False);
    event.xclient.format = 32;
    XSendEvent (display.get(), DefaultRootWindow (display.get()), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush (display.get());
    // True says only that the request was sent. The answer comes later as the _NET_FRAME_EXTENTS
    // property, which frameExtents() reads.
    return true;
}

bool isMaximised (void* handle)
{
    auto display = connect();

    if (display == nullptr || handle == nullptr)
        return false;

    const Atom states[] = { XInternAtom (display.get(), "_NET_WM_STATE_MAXIMIZED_VERT", False),
                            XInternAtom (display.get(), "_NET_WM_STATE_MAXIMIZED_HORZ", False),
                            XInternAtom (display.get(), "_NET_WM_STATE_FULLSCREEN", False) };
    auto maximised = false;

    readCardinals (display.get(), windowOf (handle), "_NET_WM_STATE", XA_ATOM, 32, [&] (const long* items, unsigned long count) {
        for (unsigned long i = 0; i < count; ++i)
            for (const auto state : states)
                maximised = maximised || (Atom) items[i] == state;
    });
    return maximised;
}
bool isManagedByWindowManager (void* handle)
{
    auto display = connect();

    if (display == nullptr || handle == nullptr)
        return false;

    auto managed = false;
    // Only the presence of the property counts, not its value or type.
    readCardinals (display.get(), windowOf (handle), "WM_STATE", AnyPropertyType, 2, [&] (const long*, unsigned long) { managed = true; });
    return managed;
}

bool hasSizeLimits (void* handle)
{
    auto display = connect();

    if (display == nullptr || handle == nullptr)
        return false;

    XSizeHints hints {};
    long supplied = 0;
    // One limit, minimum or maximum, is enough. A window without size hints makes the call return
    // 0.
    return XGetWMNormalHints (display.get(), windowOf (handle), &hints, &supplied) != 0 && (hints.flags & (PMinSize | PMaxSize)) != 0;
}

void sendConfigureNotify (void* handle)
{
    auto display = connect();

    if (display == nullptr || handle == nullptr)
        return;

    const auto window = windowOf (handle);
    Window root = None, child = None;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;

    // The order matters: XGetGeometry supplies the root for the second call, and its x and y are
    // relative to the parent, so the translation overwrites them with screen coordinates.
    if (! XGetGeometry (display.get(), window, &root, &x, &y, &width, &height, &border, &depth)
        || ! XTranslateCoordinates (display.get(), window, root, 0, 0, &x, &y, &child))
        return;

    XEvent event {};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    event.xconfigure.x = x;
    event.xconfigure.y = y;
    event.xconfigure.width = (int) width;
    event.xconfigure.height = (int) height;
    event.xconfigure.border_width = (int) border;
    // StructureNotifyMask delivers the event to the clients that selected it on this window,
    // though it was sent from another connection.
    XSendEvent (display.get(), window, False, StructureNotifyMask, &event);
    XFlush (display.get());
}
} // namespace kx::x11
