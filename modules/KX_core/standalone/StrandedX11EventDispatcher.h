#pragma once

#include <juce_events/juce_events.h>

namespace kx
{
/** JUCE handles its X connection's events when the connection has more to read. A reply the
    toolkit waits for (the pointer's place, the keyboard focus, a window's place) makes Xlib read
    the events that came before it into its own queue as well. Those events then wait, a click
    or a key among them, until the server sends something else, which with a still mouse and no
    repaint can be never. This looks into that queue on the message thread and hands what waits
    there to the toolkit. Without an X display it does nothing. */
class StrandedX11EventDispatcher : private juce::Timer
{
public:
    /** Looks every intervalMs, from the message thread. */
    explicit StrandedX11EventDispatcher (int intervalMs = 20);
    ~StrandedX11EventDispatcher() override;

    /** Events of the toolkit's connection that Xlib holds in its queue. */
    static int eventsWaiting();

    /** Has the toolkit handle, now, the events waiting in Xlib's queue; false when none waited. */
    static bool dispatchWaitingEvents();

private:
    void timerCallback() override { dispatchWaitingEvents(); }
};
} // namespace kx
