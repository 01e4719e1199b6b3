// The toolkit's own X connection and event loop are reached through its Linux internals: only
// this file sees them, with Xlib's headers in the order the toolkit includes them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "KX_core/standalone/StrandedX11EventDispatcher.h"

namespace kx
{
namespace
{
::Display* toolkitDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

int eventsWaitingOn (::Display* display)
{
    if (display == nullptr)
        return 0;

    // QueuedAlready reads nothing from the connection: it only counts Xlib's queue.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
}
} // namespace

StrandedX11EventDispatcher::StrandedX11EventDispatcher (int intervalMs)
{
    startTimer (intervalMs);
}

StrandedX11EventDispatcher::~StrandedX11EventDispatcher()
{
    stopTimer();
}

int StrandedX11EventDispatcher::eventsWaiting()
{
    return eventsWaitingOn (toolkitDisplay());
}

bool StrandedX11EventDispatcher::dispatchWaitingEvents()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* display = toolkitDisplay();

    if (eventsWaitingOn (display) == 0)
        return false;

    // The toolkit's own handler for its connection: it takes events while Xlib has any.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (display));
    return true;
}
} // namespace kx
