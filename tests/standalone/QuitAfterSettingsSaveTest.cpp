// The standalone application's quit saves its settings first and, when it cannot, tells it while
// the window is still there: the quit waits for the player's answer, or, asked for by a signal,
// for a bounded time.

#include <gtest/gtest.h>

#include "KX_core/standalone/QuitAfterSettingsSave.h"

namespace
{
// Runs the message loop for a while, so that triggered clicks and timers get handled; without it
// they would stay pending.
void pump (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Searches the box's direct children for a button with exactly this text, and gives null when
// there is none.
juce::TextButton* buttonOf (juce::AlertWindow& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}
} // namespace

TEST (QuitAfterSettingsSave, AFailedSaveIsToldBeforeTheQuitWhichWaitsForTheAnswerOrABoundUnderASignal)
{
    juce::ScopedJuceInitialiser_GUI gui;

    enum class Then { nothing, tryAgainStillFailing, tryAgainSaved, quitWithoutThem, secondSignal };
    const struct
    {
        const char* what;
        bool saveFails, bySignal;
        Then then;
        // The 400 ms used below outlast the 200 handed to the quit object: a quit asked for by a
        // signal must have happened by then, while one from the close button must still be
        // waiting.
        int waitMs;
        bool quits, told;
    } cases[] = {
        { "saved: quits at once, nothing asked", false, false, Then::nothing, 0, true, false },
        { "not saved, nobody answers: the quit waits", true, false, Then::nothing, 400, false, false },
        { "not saved, try again while it still fails: asked again", true, false, Then::tryAgainStillFailing, 0, false, false },
        { "not saved, try again once the disk has room: quits, saved", true, false, Then::tryAgainSaved, 0, true, false },
        { "not saved, quit without them: quits, told", true, false, Then::quitWithoutThem, 0, true, true },
        { "not saved, by a signal, nobody answers: quits after the bound, untold", true, true, Then::nothing, 400, true, false },
        { "not saved, by a signal, a second signal: quits at once, untold", true, true, Then::secondSignal, 0, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A copy the save callback reads by reference, so a case can make the next save succeed by
        // clearing it.
        auto failing = c.saveFails;
        int saves = 0, quits = 0;
        juce::Component window;
        window.setBounds (100, 100, 800, 600);

        // The first callback reports a failure as text and success as an empty string; the second
        // only counts, so the test survives its own quit.
        kx::QuitAfterSettingsSave quit ([&] {
            ++saves;
            return failing ? juce::String ("Settings cannot be saved to /home/player/.config/x.settings (No space left on device).")
                           : juce::String();
        }, [&] { ++quits; }, 200);

        quit.request (&window, c.bySignal);
        pump();
        EXPECT_EQ (saves, 1);
        EXPECT_EQ (quit.isAsking(), c.saveFails);

        // Without a failed save there is no box, and the checks after this block judge the first
        // request alone.
        if (auto* box = quit.getBox())
        {
            EXPECT_EQ (box->getName(), kx::QuitAfterSettingsSave::title);
            EXPECT_TRUE (box->isShowing());
            EXPECT_EQ (quits, 0) << "quit before the player could read why the settings are not saved";

            // A request that comes meanwhile from the window's close button waits with it.
            quit.request (&window, false);
            pump();
            EXPECT_EQ (quits, 0);
            // Still one save: a repeated request joins the open question instead of trying again.
            EXPECT_EQ (saves, 1);

            switch (c.then)
            {
                case Then::nothing: break;
                case Then::tryAgainStillFailing: buttonOf (*box, "Try again")->triggerClick(); break;
                // The flag is cleared before the click, so the save that the click leads to finds
                // room.
                case Then::tryAgainSaved: failing = false; buttonOf (*box, "Try again")->triggerClick(); break;
                case Then::quitWithoutThem: buttonOf (*box, "Quit without them")->triggerClick(); break;
                // Same call as the close button's above, but marked as a signal, which must end
                // the waiting at once.
                case Then::secondSignal: quit.request (&window, true); break;
            }
            // The extra 30 ms let the click be handled even in cases that have no waiting time.
            pump (c.waitMs + 30);
        }

        // Exactly one quit however many requests came. For the try that fails again this means 0
        // quits, a box still asking and, below, 2 saves.
        EXPECT_EQ (quits, c.quits ? 1 : 0);
        EXPECT_EQ (quit.wasTold(), c.told);
        EXPECT_EQ (quit.isAsking(), ! c.quits);
        if (c.then == Then::tryAgainStillFailing || c.then == Then::tryAgainSaved)
            EXPECT_EQ (saves, 2);
    }
}
