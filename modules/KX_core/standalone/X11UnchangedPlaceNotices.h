#pragma once

namespace kx
{
/** The toolkit closes an open menu at every configure notice of the window the menu blocks, so
    that a drag of the native title bar closes it. A window manager also sends such notices when
    nothing moved (openbox does on a click after the mouse rested for a few seconds): the menu
    that click opened closed 10 ms later. From install() on, a notice the
    window manager sends while a menu is open, saying the window is where the toolkit already has
    it, is passed over: it would change nothing but close the menu. A notice of a real move or
    resize goes through as before. */
struct X11UnchangedPlaceNotices
{
    /** Takes over the toolkit's reading of events on its X connection; again after the toolkit's
        X symbols were made anew. Message thread; does nothing without an X display. */
    static void install();

    /** Notices passed over since the start, for tests. */
    static int passedOver();
};
} // namespace kx
