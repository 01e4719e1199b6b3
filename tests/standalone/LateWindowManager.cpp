/*
 * Plays a window manager on its own X connection, taking a window's requests only as fast as its
 * pace allows. A thread polls the connection, moves what arrives into a queue and acts on it in
 * order: a map request gets the window framed, a configure request moves frame and client, and a
 * message asking for frame extents is answered with a property. The public methods change the pace
 * and, when catching up, drain the queue on the caller's own thread. One mutex guards the
 * connection, queue, pace and frames for both threads. The thread starts only after the root's
 * redirect has been granted.
 */
#include "LateWindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <poll.h>
#include <thread>

namespace
{
Window windowOf (void* handle) { return (Window) reinterpret_cast<std::uintptr_t> (handle); }

// Lives at file scope because an Xlib error handler is given no pointer of the caller's to write
// through.
bool redirectRefused = false;

// Stands in for Xlib's default handler, which would end the process. The server answers BadAccess
// when another client already redirects the root's children; other errors leave the flag as it
// was.
int noteRedirectRefused (Display*, XErrorEvent* error)
{
    redirectRefused = redirectRefused || error->error_code == BadAccess;
    return 0;
}

enum class Pace
{
    onTime,
    // Requests are still acted on, but the first MapRequest to reach the front of the queue turns
    // this into behind.
    behindAtTheNextMap,
    behind
};
} // namespace

struct LateWindowManager::State
{
    Display* display = nullptr;
    Window root = None, checkWindow = None;
    Frame frame {};
    bool running = false;

    mutable std::mutex lock; // the display and everything below
    Pace pace = Pace::onTime;
    bool holdingAMap = false;
    // Events read from the connection but not yet acted on, oldest first. They pile up here while
    // the pace is behind.
    std::deque<XEvent> waiting;
    std::map<Window, Window> frames; // client → frame

    std::atomic<bool> stopping { false };
    std::thread thread;

    void run()
    {
        pollfd readable { ConnectionNumber (display), POLLIN, 0 };

        while (! stopping)
        {
            // The wait is outside the lock so that callers can get in. It ends after 5 ms even in
            // silence, which lets the loop notice stopping and serve events that Xlib had already
            // read into its own queue during another call, for which the socket no longer turns
            // readable.
            poll (&readable, 1, 5);
            std::lock_guard<std::mutex> held (lock);
            serve();
        }
    }

    void collect()
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            waiting.push_back (event);
        }
    }

    /** Acts on what waits, in order, unless it is behind. */
    void serve()
    {
        // Reads even while behind: unread data would keep the socket readable and make the
        // thread's poll return at once, over and over.
        collect();

        while (! waiting.empty() && pace != Pace::behind)
        {
            // The request stays at the front, so a later catch-up begins with it. With configure,
            // map, configure waiting, the first configure is acted on and the other two remain.
            if (waiting.front().type == MapRequest && pace == Pace::behindAtTheNextMap)
            {
                pace = Pace::behind;
                holdingAMap = true;
                        break;
            }

            act (waiting.front());
            waiting.pop_front();
        }

        // Returns once the server has processed everything sent, so a caller of catchUp() finds
        // the results in place. False keeps events that arrive meanwhile for the next collect().
        XSync (display, False);
    }

    void act (const XEvent& event)
    {
        switch (event.type)
        {
            case MapRequest:
                takeOn (event.xmaprequest.window);
                break;

            case ConfigureRequest:
                configure (event.xconfigurerequest);
                break;

            case ClientMessage:
                // Answered whether or not the window is framed yet, since a client may ask before
                // it is first shown.
                if (event.xclient.message_type == XInternAtom (display, "_NET_REQUEST_FRAME_EXTENTS", False))
                    setFrameExtents (event.xclient.window);
                break;

            default:
                break;
        }
    }

    void tellClientWhereItIs (Window client)
    {
        // What a window manager sends after moving a framed window: the inside area's place on
        // the screen (the client's own notice would give it relative to the frame).
        int x = 0, y = 0;
        Window child = None;
        XWindowAttributes attributes;
        XGetWindowAttributes (display, client, &attributes);
        // The client's own corner, 0, 0, expressed in root coordinates. With a frame at 100, 50
        // that is 4 wide on the left and 20 on top, a borderless client gets 104, 70.
        XTranslateCoordinates (display, client, root, 0, 0, &x, &y, &child);

        XEvent notice {};
        notice.xconfigure.type = ConfigureNotify;
        notice.xconfigure.event = client;
        notice.xconfigure.window = client;
        notice.xconfigure.x = x;
        notice.xconfigure.y = y;
        notice.xconfigure.width = attributes.width;
        notice.xconfigure.height = attributes.height;
        XSendEvent (display, client, False, StructureNotifyMask, &notice);
    }

    void setFrameExtents (Window client)
    {
        // Xlib takes 32-bit property data as an array of long, also where long has 64 bits.
        const long extents[] = { frame[0], frame[1], frame[2], frame[3] };
        XChangeProperty (display, client, XInternAtom (display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (extents), 4);
    }

    void configure (const XConfigureRequestEvent& request)
    {
        const auto framed = frames.find (request.window);

        if (framed == frames.end())
        {
            // Not taken on yet: the window goes where it asks.
            XWindowChanges changes {};
            changes.x = request.x;
            changes.y = request.y;
            changes.width = request.width;
            changes.height = request.height;
            // Only place and size pass through; border width and stacking requests are masked out.
            // Fields the client did not ask for stay unset in the mask, so the server leaves them
            // alone.
            XConfigureWindow (display, request.window, (unsigned) request.value_mask & (CWX | CWY | CWWidth | CWHeight), &changes);
            return;
        }

        // Taken on: the frame's outer corner goes where the window asks (north-west gravity).
        XWindowAttributes frameNow, clientNow;
        XGetWindowAttributes (display, framed->second, &frameNow);
        XGetWindowAttributes (display, request.window, &clientNow);
        // A field whose bit is missing keeps its present value: the place comes from the frame,
        // the size from the client. A request for width alone therefore does not move the window.
        const auto x = (request.value_mask & CWX) != 0 ? request.x : frameNow.x;
        const auto y = (request.value_mask & CWY) != 0 ? request.y : frameNow.y;
        const auto width = (request.value_mask & CWWidth) != 0 ? request.width : clientNow.width;
        const auto height = (request.value_mask & CWHeight) != 0 ? request.height : clientNow.height;
        // The request speaks of the inside size, so the frame adds its edges. With a frame of 4,
        // 4, 20, 4, a request for 300 x 200 makes the frame 308 x 224 and the client 300 x 200.
        XMoveResizeWindow (display, framed->second, x, y, (unsigned) (width + frame[0] + frame[1]), (unsigned) (height + frame[2] + frame[3]));
        XResizeWindow (display, request.window, (unsigned) width, (unsigned) height);
        tellClientWhereItIs (request.window);
    }

    void takeOn (Window client)
    {
        // A framed window that asks again is only mapped; a second frame would replace the first
        // in the map and leave it orphaned on the screen.
        if (frames.count (client) != 0)
        {
            XMapWindow (display, client);
            return;
        }

        // The window asks for its place (its hints carry it): the frame's outer corner goes there.
        XWindowAttributes attributes;
        XGetWindowAttributes (display, client, &attributes);
        const auto frameWindow = XCreateSimpleWindow (display, root, attributes.x, attributes.y,
                                                      (unsigned) (attributes.width + frame[0] + frame[1]),
                                                      (unsigned) (attributes.height + frame[2] + frame[3]), 0, 0, 0);
        frames[client] = frameWindow;
        // The framed window's own requests come here too, as they did from the root.
        XSelectInput (display, frameWindow, SubstructureRedirectMask);
        setFrameExtents (client);
        // The client sits in from the frame's corner by the left and top edges. Its extents are
        // set before this, so they can be read by the time it is shown.
        XReparentWindow (display, client, frameWindow, frame[0], frame[2]);
        // Inside a frame that is still unmapped the client stays unseen, so both appear together
        // when the frame is mapped.
        XMapWindow (display, client);
        XMapWindow (display, frameWindow);

        // Two values, the state and an icon window (none here); hasTakenOn() expects exactly this
        // count.
        const long normalState[] = { NormalState, None };
        const auto wmState = XInternAtom (display, "WM_STATE", False);
        XChangeProperty (display, client, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (normalState), 2);
        tellClientWhereItIs (client);
    }
};

// Either early return leaves running false and no thread started: the display did not open, or
// another client holds the redirect.
LateWindowManager::LateWindowManager (const std::string& displayName, Frame frameToDraw) : state (std::make_unique<State>())
{
    state->frame = frameToDraw;
    state->display = XOpenDisplay (displayName.c_str());

    if (state->display == nullptr)
        return;

    auto* display = state->display;
    state->root = DefaultRootWindow (display);

    redirectRefused = false;
    const auto previousHandler = XSetErrorHandler (noteRedirectRefused);
    XSelectInput (display, state->root, SubstructureRedirectMask);
    // Errors arrive asynchronously. Without this round trip the earlier handler could be back
    // before a refusal came in.
    XSync (display, False);
    XSetErrorHandler (previousHandler);

    if (redirectRefused)
        return;

    // Says it follows the desktop conventions, as a window manager that draws frames does.
    state->checkWindow = XCreateSimpleWindow (display, state->root, -10, -10, 1, 1, 0, 0, 0);
    const long check[] = { (long) state->checkWindow };
    XChangeProperty (display, state->root, XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (check), 1);
    XSync (display, False);
    state->running = true;
    // Started last, because the thread uses the display, root and frame set above. Capturing this
    // is sound since the class cannot be copied.
    state->thread = std::thread ([this] { state->run(); });
}

LateWindowManager::~LateWindowManager()
{
    // The order matters: the thread uses the connection until it is joined, so closing comes last.
    // Nothing is joinable when the constructor returned early.
    state->stopping = true;

    if (state->thread.joinable())
        state->thread.join();

    if (state->display != nullptr)
        XCloseDisplay (state->display);
}

bool LateWindowManager::isRunning() const { return state->running; }


// Waits for a serve() in progress to finish, then later events are only collected. It does not
// touch holdingAMap, which serve() sets only when it stops at a map.
void LateWindowManager::fallBehindNow()
{
    std::lock_guard<std::mutex> held (state->lock);
    state->pace = Pace::behind;
}

bool LateWindowManager::isHoldingAMap() const
{
    std::lock_guard<std::mutex> held (state->lock);
    return state->holdingAMap;
}

void LateWindowManager::catchUp()
{
    std::lock_guard<std::mutex> held (state->lock);
    state->pace = Pace::onTime;
    state->holdingAMap = false;
    state->serve();
}

// If the oldest waiting event is already a map request, serve() stops there at once and holds it
// again; getting past a held map takes catchUp().
void LateWindowManager::catchUpUntilTheNextMap()
{
    std::lock_guard<std::mutex> held (state->lock);
    state->pace = Pace::behindAtTheNextMap;
    state->holdingAMap = false;
    state->serve();
}

bool LateWindowManager::hasTakenOn (void* handle) const
{
    std::lock_guard<std::mutex> held (state->lock);

    if (state->frames.count (windowOf (handle)) == 0)
        return false;

    // True looks the atom up without creating it, giving None if no client has named it.
    const auto wmState = XInternAtom (state->display, "WM_STATE", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // A property of another type also returns Success but with a count of 0, so the count has to
    // be checked as well.
    const auto found = wmState != None
                    && XGetWindowProperty (state->display, windowOf (handle), wmState, 0, 2, False, wmState, &type, &format, &count, &remaining, &data)
                           == Success
                    && count == 2;

    if (data != nullptr)
        XFree (data);

    return found;
}

std::optional<std::array<int, 2>> LateWindowManager::insidePosition (void* handle) const
{
    std::lock_guard<std::mutex> held (state->lock);
    int x = 0, y = 0;
    Window child = None;

    if (! XTranslateCoordinates (state->display, windowOf (handle), state->root, 0, 0, &x, &y, &child))
        return {};

    return std::array<int, 2> { x, y };
}
