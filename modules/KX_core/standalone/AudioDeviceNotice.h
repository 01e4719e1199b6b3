#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kx
{
/** One message box about the audio device at a time: a new message replaces the one shown, and
    the box closes by itself when the device is back. */
class AudioDeviceNotice
{
public:
    AudioDeviceNotice() = default;
    ~AudioDeviceNotice();

    /** Shows the box centred over the given window (the main display without one). */
    void show (const juce::String& title, const juce::String& message, juce::Component* over = nullptr);
    void dismiss();

    bool isShowing() const noexcept { return window != nullptr && window->isVisible(); }
    juce::AlertWindow* getWindow() const noexcept { return window.get(); }

private:
    std::unique_ptr<juce::AlertWindow> window;
};
} // namespace kx
