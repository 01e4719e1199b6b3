#include "KX_core/standalone/AudioDeviceNotice.h"

namespace kx
{
AudioDeviceNotice::~AudioDeviceNotice()
{
    dismiss();
}

void AudioDeviceNotice::show (const juce::String& title, const juce::String& message, juce::Component* over)
{
    dismiss();

    window = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon);
    window->addButton (TRANS ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));

    // Not modal: the player may open the settings and choose another device meanwhile. OK only
    // hides the box; this object owns it and closes it when the device is back.
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->onClick = [safeWindow = juce::Component::SafePointer<juce::AlertWindow> (window.get())] {
                if (safeWindow != nullptr)
                    safeWindow->setVisible (false);
            };

    window->setAlwaysOnTop (true);
    window->addToDesktop();
    window->centreAroundComponent (over, window->getWidth(), window->getHeight());
    window->setVisible (true);
    window->toFront (false);
}

void AudioDeviceNotice::dismiss()
{
    window.reset();
}
} // namespace kx
