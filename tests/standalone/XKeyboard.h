#pragma once

// Keys pressed as the X server delivers them to a window (kept apart from JUCE's headers, which
// clash with Xlib's): the toolkit's whole path for a key runs, its note of which keys are down
// included.

namespace XKeyboard
{
/** Gives the window the X keyboard focus, as a window manager does for the window in front
    (Xvfb has none): the toolkit keeps its own focus inside the window then. */
void focus (void* nativeWindowHandle);

/** Sends the window a press and then a release of the key (an X keysym, e.g. XK_Escape). */
void tap (void* nativeWindowHandle, unsigned long keysym);
} // namespace XKeyboard
