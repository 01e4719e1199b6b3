#pragma once

namespace kx
{
/** The toolkit writes a top-level window's size hints (WM_NORMAL_HINTS) each time it handles a
    configure notice of a resizable window with a native title bar, and twice each time it sets
    the window's bounds, the second time without the size limits it has just written. Each write
    is a property change the window manager acts on (openbox works out the window's allowed
    actions again and may answer with a configure notice, at which the toolkit closes any open
    menu), and the toolkit writes again at that notice. From install() on, the toolkit's writes go
    through here: a write of the limits keeps the position and size the hints hold, a write of
    the position and size keeps the limits, and what would change nothing is not written. */
struct X11SizeHintsOnChange
{
    /** Takes over the toolkit's size-hint writes on its X connection; again after the toolkit's
        X symbols were made anew. Message thread; does nothing without an X display. */
    static void install();

    /** The toolkit's writes of size hints that were made, and those that were left out since
        the start, for tests. */
    static int writesMade();
    static int writesLeftOut();
};
} // namespace kx
