#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kx
{
/** The standalone application's quit, with its settings saved first: a save that fails is told
    while the window can still show it, in a box that offers to try again or to quit without
    them. The quit waits for the answer; one asked for by a signal (a session that ends) waits at
    most signalBoundMs, since nobody may be there to answer, and leaves the problem untold.
    Message thread only. */
class QuitAfterSettingsSave
{
public:
    /** save writes the settings and returns what went wrong, or nothing when they were saved;
        quit ends the application. */
    QuitAfterSettingsSave (std::function<juce::String()> save, std::function<void()> quit, int signalBoundMs = 5000);
    ~QuitAfterSettingsSave();

    /** Saves, then quits, or asks first when the save failed (the box centred over `over`).
        A request that comes while the box is up from a signal quits at once; any other waits
        for the answer. */
    void request (juce::Component* over, bool bySignal);

    bool isAsking() const noexcept { return box != nullptr; }
    /** Whether the player was told, and answered, that the settings could not be saved: the
        next start need not tell it again. */
    bool wasTold() const noexcept { return told; }

    /** The box while it asks (tests press its buttons). */
    juce::AlertWindow* getBox() const noexcept { return box.get(); }

    static const juce::String title;

private:
    void ask (const juce::String& problem, juce::Component* over, bool bySignal);
    void answered (int button);
    void quitNow();

    std::function<juce::String()> save;
    std::function<void()> quit;
    const int signalBoundMs;
    std::unique_ptr<juce::AlertWindow> box;
    juce::Component::SafePointer<juce::Component> boxOwner;
    bool told = false, quitting = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
} // namespace kx
