#pragma once

// For the files that reach the toolkit's X symbols (include JUCE's gui_basics with its X headers
// first): puts a function of ours in place of one of the toolkit's Xlib calls, once.

namespace kx::x11
{
/** Replaces the toolkit's call `member` with `ours`, keeping the toolkit's own in `toolkits` for
    ours to call on. Nothing is replaced without an open display, or a second time. */
template <typename Function>
void replaceToolkitCall (Function juce::X11Symbols::*member, Function ours, Function& toolkits)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    auto* symbols = juce::X11Symbols::getInstance();

    if (symbols->*member == ours)
        return;

    toolkits = symbols->*member;
    symbols->*member = ours;
}
} // namespace kx::x11
