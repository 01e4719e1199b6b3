// The toolkit's own X symbols are reached through its Linux internals: only this file sees them,
// with Xlib's headers in the order the toolkit includes them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "KX_core/standalone/X11UnchangedPlaceNotices.h"
#include "KX_core/standalone/X11ToolkitCallHook.h"

#include <atomic>
#include <cstdint>

namespace kx
{
namespace
{
using NextEvent = int (*) (::Display*, XEvent*);

NextEvent toolkitsNextEvent = nullptr;
std::atomic<int> passed { 0 };

juce::ComponentPeer* peerOf (::Window window)
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            if ((::Window) reinterpret_cast<std::uintptr_t> (peer->getNativeHandle()) == window)
                return peer;

    return nullptr;
}

/** A menu (a pop-up window of its own) is open and blocks the peer's window. */
bool aMenuBlocks (juce::ComponentPeer& peer)
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    auto* modalPeer = modal != nullptr ? modal->getPeer() : nullptr;

    return modalPeer != nullptr && modalPeer != &peer && (modalPeer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0
        && peer.getComponent().isCurrentlyBlockedByAnotherModalComponent();
}

int nextEvent (::Display* display, XEvent* event)
{
    const auto result = toolkitsNextEvent (display, event);

    if (event->type != ConfigureNotify || ! event->xconfigure.send_event || event->xconfigure.window != event->xconfigure.event)
        return result;

    auto* peer = peerOf (event->xconfigure.window);

    if (peer == nullptr || ! aMenuBlocks (*peer))
        return result;

    const auto& notice = event->xconfigure;
    const auto known = juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer->getBounds());

    if (known == juce::Rectangle<int> (notice.x, notice.y, notice.width, notice.height))
    {
        // An event the toolkit passes by, for the same window.
        event->type = CirculateNotify;
        ++passed;
    }

    return result;
}
} // namespace

void X11UnchangedPlaceNotices::install()
{
    x11::replaceToolkitCall (&juce::X11Symbols::xNextEvent, &nextEvent, toolkitsNextEvent);
}

int X11UnchangedPlaceNotices::passedOver()
{
    return passed.load();
}
} // namespace kx
