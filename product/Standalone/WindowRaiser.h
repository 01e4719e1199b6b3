#pragma once

/** Raises a top-level X11 window over its siblings. The toolkit only asks the window manager to
    activate a window; with no window manager (a bare X server) that request goes unanswered, so
    the window is also raised directly. Kept apart from JUCE's headers, which clash with Xlib's. */
void raiseX11Window (void* nativeWindowHandle);
