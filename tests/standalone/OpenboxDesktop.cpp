/*
 * Sends pointer and key input through the XTest extension, counts property changes on a window,
 * and runs Openbox as a child process. Each input action opens a connection to the default display
 * and closes it again, while the counter keeps one open for its lifetime so that events gather
 * between calls. The Openbox constructor blocks until a window manager shows on the root window,
 * the child ends or the attempts run out.
 */
#include "OpenboxDesktop.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// Does nothing when the display cannot be opened. The sync makes sure the server has processed the
// requests before the connection closes.
template <typename Use>
void withDisplay (Use&& use)
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        use (display);
        XSync (display, False);
        XCloseDisplay (display);
    }
}
} // namespace

namespace HandInput
{
void moveTo (int x, int y)
{
    // Screen -1 means the one the pointer is on.
    withDisplay ([&] (Display* display) { XTestFakeMotionEvent (display, -1, x, y, CurrentTime); });
}

void click()
{
    withDisplay ([] (Display* display) {
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
    });
}

void pressKey (const std::string& keysymName)
{
    withDisplay ([&] (Display* display) {
        // XTest wants a keycode, so the name is looked up in the current keyboard mapping. No
        // modifier is pressed along with it.
        const auto code = XKeysymToKeycode (display, XStringToKeysym (keysymName.c_str()));
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
    });
}
} // namespace HandInput

PropertyChangeCounter::PropertyChangeCounter (void* handle, const char* propertyName)
{
    auto* d = XOpenDisplay (nullptr);

    if (d == nullptr)
        return;

    display = d;
    window = (unsigned long) reinterpret_cast<std::uintptr_t> (handle);
    property = XInternAtom (d, propertyName, False);
    // Event masks belong to each client, so this selection does not disturb the one of the
    // window's owner. The sync below puts it in force before the constructor returns.
    XSelectInput (d, window, PropertyChangeMask);
    XSync (d, False);
}

PropertyChangeCounter::~PropertyChangeCounter()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

int PropertyChangeCounter::takeCount()
{
    auto* d = static_cast<Display*> (display);

    if (d == nullptr)
        return 0;

    // Brings in the notices for changes the server has already made. The loop then empties the
    // queue, dropping other properties' events, so the next call starts from zero.
    XSync (d, False);
    int count = 0;

    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);

        if (event.type == PropertyNotify && event.xproperty.window == window && event.xproperty.atom == property)
            ++count;
    }

    return count;
}

OpenboxProcess::OpenboxProcess()
{
    pid = fork();

    if (pid == 0)
    {
        execlp ("openbox", "openbox", "--sm-disable", (char*) nullptr);
        // Reached only if exec failed; _exit ends the child without running the exit handlers
        // copied from the test process.
        _exit (127);
    }

    if (pid < 0)
        return;

    // Running once it has claimed the window manager's part on the display.
    for (int i = 0; i < 100 && ! running; ++i)
    {
        // Up to 100 rounds of 50 ms, so about five seconds of sleeping at most.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));

        // The child has ended and is now reaped. Clearing pid keeps the destructor from signalling
        // a number the system may have reused.
        if (waitpid (pid, nullptr, WNOHANG) == pid)
        {
            pid = -1;
            return;
        }

        withDisplay ([this] (Display* display) {
            const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", True);
            Atom type = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;

            if (check != None
                && XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, AnyPropertyType, &type, &format,
                                       &count, &remaining, &data) == Success)
            {
                // Success is also returned for a missing property, with a count of 0, so only
                // actual contents count as running.
                running = count > 0;
                XFree (data);
            }
        });
    }
}

OpenboxProcess::~OpenboxProcess()
{
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        // Waits for the child to end, so no zombie stays behind.
        waitpid (pid, nullptr, 0);
    }
}
