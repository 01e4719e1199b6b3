/*
 * Runs the save callback before the quit callback, and puts a non-modal box between them when the
 * save returns a problem. request() starts it; ask() builds the box, whose buttons come back
 * through answered(), which saves again, perhaps opening a new box, or goes on to quitNow(). A set
 * box pointer means a question is pending. Callbacks posted for later hold a weak reference to
 * alive, so they do nothing once this object is gone.
 */
#include "KX_core/standalone/QuitAfterSettingsSave.h"

namespace kx
{
namespace
{
enum Answer
{
    quitAnswer = 1,
    tryAgainAnswer = 2
};
} // namespace

const juce::String QuitAfterSettingsSave::title { "Settings not saved" };

QuitAfterSettingsSave::QuitAfterSettingsSave (std::function<juce::String()> saveSettings, std::function<void()> quitApplication,
                                              int boundMs)
    : save (std::move (saveSettings)), quit (std::move (quitApplication)), signalBoundMs (boundMs)
{
}

QuitAfterSettingsSave::~QuitAfterSettingsSave()
{
    *alive = false;
}

void QuitAfterSettingsSave::request (juce::Component* over, bool bySignal)
{
    if (quitting)
        return;

    if (isAsking())
    {
        // A session that ends insists: it does not wait for the answer twice.
        if (bySignal)
            quitNow();
        return;
    }

    if (const auto problem = save(); problem.isNotEmpty())
        ask (problem, over, bySignal);
    else
        quitNow();
}

void QuitAfterSettingsSave::ask (const juce::String& problem, juce::Component* over, bool bySignal)
{
    boxOwner = over;
    box = std::make_unique<juce::AlertWindow> (title,
                                               problem + "\n\n"
                                                   + TRANS ("What changed in this session (the pedals, the input's mute, the audio "
                                                            "devices, the window's place) is lost if the application quits now."),
                                               juce::MessageBoxIconType::WarningIcon);
    box->addButton (TRANS ("Try again"), tryAgainAnswer, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton (TRANS ("Quit without them"), quitAnswer, juce::KeyPress (juce::KeyPress::escapeKey));

    // Not modal: a quit request that comes meanwhile (a session that ends) must not cancel it.
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->onClick = [this, id = button->getCommandID(), guard = std::weak_ptr<bool> (alive)] {
                // answered() destroys the box and this button with it, so it runs from a later
                // message, after the click handler has returned. The guard is checked again there
                // because this object may go in between.
                if (guard.lock())
                    juce::MessageManager::callAsync ([this, id, guard] {
                        if (guard.lock())
                            answered (id);
                    });
            };

    box->setAlwaysOnTop (true);
    box->addToDesktop();
    box->centreAroundComponent (over, box->getWidth(), box->getHeight());
    box->setVisible (true);
    box->toFront (true);

    // The bound counts from the signal and outlives a retry: with 5000 ms, a "Try again" that
    // fails at 3000 ms opens a new box, which this same timer closes 2000 ms later.
    if (bySignal)
        juce::Timer::callAfterDelay (signalBoundMs, [this, guard = std::weak_ptr<bool> (alive)] {
            if (guard.lock() && isAsking())
                quitNow();
        });
}

void QuitAfterSettingsSave::answered (int button)
{
    // A posted click can arrive after the box has gone.
    if (! isAsking() || quitting)
        return;

    if (button == tryAgainAnswer)
    {
        box.reset();

        if (const auto problem = save(); problem.isNotEmpty())
            ask (problem, boxOwner.getComponent(), false);
        else
            quitNow();

        return;
    }

    // Set on this path alone, so a quit forced by a signal leaves wasTold() false.
    told = true;
    quitNow();
}

void QuitAfterSettingsSave::quitNow()
{
    quitting = true;
    box.reset();
    quit();
}
} // namespace kx
