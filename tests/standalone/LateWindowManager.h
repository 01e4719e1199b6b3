#pragma once

// A reparenting window manager that the test drives step by step, on its own connection: it does
// what a window manager does with a top-level window's requests (frame extents, moves, the map),
// but only when the test lets it, so a test can make it as late as a loaded machine makes a real
// one. Kept apart from JUCE's headers, which clash with Xlib's.

#include <array>
#include <memory>
#include <optional>
#include <string>

class LateWindowManager
{
public:
    /** The frame it draws around every window it takes on (left, right, top, bottom). */
    using Frame = std::array<int, 4>;

    /** Takes the display's window-manager role and answers every request at once, on a thread
        of its own, as a window manager in a process of its own does. */
    LateWindowManager (const std::string& displayName, Frame frameToDraw);
    ~LateWindowManager();

    /** It has the display's window-manager role (nobody else had it). */
    bool isRunning() const;

    /** It acts on nothing from now on until it catches up. */
    void fallBehindNow();
    /** It acts on everything it holds, in order, and answers at once again. */
    void catchUp();
    /** It acts on everything it holds, in order, and answers at once again until a window asks
        to be shown: it holds that request and every later one until it catches up. */
    void catchUpUntilTheNextMap();
    /** It has fallen behind at a request to show a window. */
    bool isHoldingAMap() const;

    /** The window has been taken on: it is framed and has its WM_STATE. */
    bool hasTakenOn (void* nativeWindowHandle) const;

    /** Where the window's inside area's corner is on the screen, as the X server has it now. */
    std::optional<std::array<int, 2>> insidePosition (void* nativeWindowHandle) const;

private:
    struct State;
    std::unique_ptr<State> state;

    LateWindowManager (const LateWindowManager&) = delete;
    LateWindowManager& operator= (const LateWindowManager&) = delete;
};
