// The toolkit's own X symbols are reached through its Linux internals: only this file sees them,
// with Xlib's headers in the order the toolkit includes them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "KX_core/standalone/X11SizeHintsOnChange.h"
#include "KX_core/standalone/X11ToolkitCallHook.h"

#include <atomic>

namespace kx
{
namespace
{
using SetHints = void (*) (::Display*, ::Window, XSizeHints*);

SetHints toolkitsWrite = nullptr;
std::atomic<int> made { 0 }, leftOut { 0 };

constexpr long placeFlags = USPosition | USSize | PPosition | PSize;
constexpr long limitFlags = PMinSize | PMaxSize;

bool samePlace (const XSizeHints& a, const XSizeHints& b)
{
    return (a.flags & placeFlags) == (b.flags & placeFlags) && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool sameLimits (const XSizeHints& a, const XSizeHints& b)
{
    if ((a.flags & limitFlags) != (b.flags & limitFlags))
        return false;

    return ((a.flags & PMinSize) == 0 || (a.min_width == b.min_width && a.min_height == b.min_height))
        && ((a.flags & PMaxSize) == 0 || (a.max_width == b.max_width && a.max_height == b.max_height));
}

void writeOnChange (::Display* display, ::Window window, XSizeHints* hints)
{
    XSizeHints current {};
    long supplied = 0;

    // Only the fields the toolkit writes are merged; without hints to merge with, the write goes as it is.
    if (hints == nullptr || (hints->flags & ~(placeFlags | limitFlags)) != 0
        || XGetWMNormalHints (display, window, &current, &supplied) == 0 || (current.flags & ~(placeFlags | limitFlags)) != 0)
    {
        ++made;
        toolkitsWrite (display, window, hints);
        return;
    }

    auto merged = current;

    if ((hints->flags & placeFlags) != 0)
    {
        merged.flags = (merged.flags & ~placeFlags) | (hints->flags & placeFlags);
        merged.x = hints->x;
        merged.y = hints->y;
        merged.width = hints->width;
        merged.height = hints->height;
    }
    else
    {
        // The toolkit writes the limits alone, or none to take them out.
        merged.flags = (merged.flags & ~limitFlags) | (hints->flags & limitFlags);
        merged.min_width = hints->min_width;
        merged.min_height = hints->min_height;
        merged.max_width = hints->max_width;
        merged.max_height = hints->max_height;
    }

    if (samePlace (merged, current) && sameLimits (merged, current))
    {
        ++leftOut;
        return;
    }

    ++made;
    toolkitsWrite (display, window, &merged);
}
} // namespace

void X11SizeHintsOnChange::install()
{
    x11::replaceToolkitCall (&juce::X11Symbols::xSetWMNormalHints, &writeOnChange, toolkitsWrite);
}

int X11SizeHintsOnChange::writesMade()
{
    return made.load();
}

int X11SizeHintsOnChange::writesLeftOut()
{
    return leftOut.load();
}
} // namespace kx
