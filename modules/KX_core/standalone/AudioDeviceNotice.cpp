#include "KX_core/standalone/AudioDeviceNotice.h"

namespace kx
{
AudioDeviceNotice::~AudioDeviceNotice()
{
    dismiss();
}

void AudioDeviceNotice::show (const juce::String& title, const juce::String& message)
{
    dismiss();

    window = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::WarningIcon);
    window->addButton (TRANS ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    window->setAlwaysOnTop (true);

    // Not deleted on dismissal: this object owns the box and may close it itself.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([safeWindow = juce::Component::SafePointer<juce::AlertWindow> (window.get())] (int) {
        if (safeWindow != nullptr)
            safeWindow->setVisible (false);
    }), false);
}

void AudioDeviceNotice::dismiss()
{
    if (window == nullptr)
        return;

    if (window->isCurrentlyModal (false))
        window->exitModalState (0);

    window.reset();
}
} // namespace kx
