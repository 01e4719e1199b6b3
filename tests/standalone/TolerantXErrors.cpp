// Xvfb runs no window manager: some window-manager atoms are missing, and Xlib's default error
// handler would end the whole test program on such an error. Every test here that shows a window
// or a message box gets the tolerant handler, whatever order the tests run in.
#include <X11/Xlib.h>

namespace
{
const bool tolerantXErrors = [] {
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    return true;
}();
} // namespace
