#pragma once

// The pointer and its button as a hand moves them, through the X server's test extension: the
// window manager sees the clicks as well (kept apart from JUCE's headers, which clash with Xlib's).

#include <string>

namespace HandInput
{
/** Moves the pointer to x, y on the screen. */
void moveTo (int x, int y);
/** Presses and releases the left button where the pointer is. */
void click();
/** Presses and releases a key (an X keysym name, such as "Escape"). */
void pressKey (const std::string& keysymName);
} // namespace HandInput

/** Counts the changes of one property of a window, as the window manager hears them. */
class PropertyChangeCounter
{
public:
    PropertyChangeCounter (void* nativeWindowHandle, const char* propertyName);
    ~PropertyChangeCounter();

    /** The changes heard since the last call. */
    int takeCount();

private:
    void* display = nullptr;
    unsigned long window = 0, property = 0;
};

/** Openbox on the present display while it lives; skipped (isRunning false) when not installed. */
class OpenboxProcess
{
public:
    OpenboxProcess();
    ~OpenboxProcess();
    bool isRunning() const { return running; }

private:
    int pid = -1;
    bool running = false;
};
