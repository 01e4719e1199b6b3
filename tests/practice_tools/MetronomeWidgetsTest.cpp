/*
 * Exercises the metronome and recorder widgets without a window on screen: fields are set,
 * callbacks, key handlers and mouse handlers are called directly, and the resulting state is read
 * back. Clicks made with triggerClick and some updates arrive through the message queue, so pump
 * has to run between such an action and its check. Most tests attach small lambdas that count or
 * record what a widget reports.
 */
#include "KX_core/metronome_popups/MetronomePopupWindow.h"
#include "KX_core/metronome_popups/MetronomeTrainerPopupWindow.h"
#include "KX_core/recorder/RecordingPopups.h"
#include "KX_core/recorder/RecordingWidgets.h"

#include <gtest/gtest.h>

namespace
{
// Runs the JUCE message loop for ms milliseconds, so that queued messages and due timers are
// handled. It has to be called on the message thread.
void pump (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// A component's own position is in whole pixels; adding it to the float bounds kept inside gives
// the exact place in the parent. c must also be a FloatPrecisionPositioner, as the result of the
// cast is used unchecked.
juce::Rectangle<float> placed (const juce::Component& c)
{
    auto* positioner = dynamic_cast<const FloatPrecisionPositioner*> (&c);
    const auto local = positioner->localFloatBounds;
    return local.translated ((float) c.getX(), (float) c.getY());
}
} // namespace

TEST (MetronomeDots, RowStaysCentredWithTheSpacingOfThirteenDots)
{
    MetronomePopupDotsComponent row;
    row.setBoundsFloat (0.0f, 0.0f, 650.0f, 60.0f);

    // Each dot is 0.68 * 0.95 * 60 = 38.76 wide. Thirteen take 503.88 of the 650, which leaves
    // 146.12 for 12 gaps, about 12.18 each. Two dots keep that gap, so they cover about 89.7 and
    // the first starts near 280.15.
    for (int n : { 2, 13 })
    {
        SCOPED_TRACE (n);
        row.numberOfDots = n;
        // Has to follow the change of numberOfDots, so that visibility and positions are worked
        // out for the new count.
        row.refreshDotsVisibility();

        for (int i = 0; i < MetronomePopupDotsComponent::maxDots; ++i)
            EXPECT_EQ (row.dots[(size_t) i]->isVisible(), i < n) << i;

        const auto first = placed (*row.dots[0]);
        const auto last = placed (*row.dots[(size_t) n - 1]);
        EXPECT_NEAR ((first.getX() + last.getRight()) / 2.0f, 325.0f, 0.01f); // centred
        EXPECT_NEAR (first.getWidth(), 0.68f * 0.95f * 60.0f, 0.01f);

        if (n == 13) // the gap is the one that spreads 13 dots over the full width
        {
            EXPECT_NEAR (first.getX(), 0.0f, 0.01f);
            EXPECT_NEAR (last.getRight(), 650.0f, 0.01f);
        }
        else
        {
            EXPECT_NEAR (placed (*row.dots[1]).getX() - first.getRight(), row.dotGap, 0.01f);
        }
    }
}

TEST (MetronomeDots, CurrentBeatBeyondTheShownDotsFallsBackToTheFirst)
{
    MetronomePopupDotsComponent row;
    row.numberOfDots = 4;
    // With 4 dots shown the valid indices are 0 to 3, so 9 is out of range even though a hidden
    // dot with that index exists.
    row.activeDot = 9;
    row.resetActiveDots();
    EXPECT_EQ (row.activeDot, 0);
    EXPECT_TRUE (row.dots[0]->isCurrentBeat);
    EXPECT_FALSE (row.dots[9]->isCurrentBeat);

    row.setNoActiveDot();
    // Goes through the hidden dots too, as a mark left on one would appear when more dots are
    // shown.
    for (auto* dot : row.dots)
        EXPECT_FALSE (dot->isCurrentBeat);

    EXPECT_TRUE (row.dots[0]->isAccented);
    // Names count from zero, like the indices.
    EXPECT_EQ (row.dots[3]->getName(), "Accent 3");
}

TEST (MetronomeTextSlider, TypedValuesAreClampedToTheRange)
{
    struct Case
    {
        int minimum, maximum, initial, digits;
        const char* typed;
        int expected;
    };
    // The limits apply to the finished text, not to single keystrokes: "7" fits into three digits
    // but is raised to 40, and "999" is lowered to 300.
    const Case cases[] = {
        { 40, 300, 120, 3, "150", 150 },
        { 40, 300, 120, 3, "999", 300 },
        { 40, 300, 120, 3, "7", 40 },
        { 1, 99, 10, 2, "0", 1 },   // the trainer's jump
        { 1, 50, 1, 2, "75", 50 },  // the trainer's interval
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        MetronomeVerticalTextSlider slider (c.minimum, c.maximum, c.initial, c.digits);
        juce::Label face;
        slider.attachValueLabel (face);
        int changes = 0;
        slider.onValueChangeExtra = [&changes] { ++changes; };
        pump();
        EXPECT_EQ (face.getText(), juce::String (c.initial));

        // The synchronous notification stands in for a user who finishes typing. The label must
        // then show the clamped number and not the text that was typed.
        face.setText (c.typed, juce::sendNotificationSync);
        pump();

        EXPECT_EQ ((int) slider.getValue(), c.expected);
        EXPECT_EQ (face.getText(), juce::String (c.expected));
    }
}

TEST (MetronomeTextSlider, TheEditorTakesOnlyDigitsUpToTheLimit)
{
    MetronomeVerticalTextSlider slider (40, 300, 120, 3);
    juce::Label face;
    juce::Component parent;
    parent.setSize (200, 100);
    parent.addAndMakeVisible (face);
    face.setBounds (0, 0, 100, 40);
    slider.attachValueLabel (face);

    slider.onDoubleClick();
    auto* editor = face.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // Emptied first, so the result comes from the inserted text alone. Of "1a2b34" the digits 1234
    // remain, and the limit of three cuts them to 123.
    editor->setText ({});
    editor->insertTextAtCaret ("1a2b34");
    EXPECT_EQ (editor->getText(), "123");

    slider.setEnabled (false);
    // Discards the open editor; otherwise the check for null would find the one from the first
    // double click.
    face.hideEditor (true);
    slider.onDoubleClick();
    EXPECT_EQ (face.getCurrentTextEditor(), nullptr); // a disabled slider opens no editor
}

TEST (MetronomeButtons, IconsFollowTheirState)
{
    MetronomeNoteButton note;
    MetronomeTrainerButton trainer;
    for (int i = 0; i < 4; ++i)
    {
        note.iconIndex = i;
        note.resetIcon();
        EXPECT_NE (note.icon, nullptr) << i;
    }

    trainer.resetIcon();
    ASSERT_NE (trainer.icon, nullptr);
    EXPECT_NE (trainer.hoverFrame, nullptr);

    MetronomePopupMinusButton minus;
    // The same arguments are used before and after disabling, so the change of colour comes from
    // the enabled state alone.
    EXPECT_EQ (minus.getShapeColour (true, true), minus.colours->operator[] (8));
    minus.setEnabled (false);
    EXPECT_EQ (minus.getShapeColour (true, true), minus.colours->operator[] (5)); // disabled wins
}

TEST (MetronomeToolbarButton, RightClickStartsOrStopsWithoutOpening)
{
    MetronomeAnimatedIconButton button;
    button.setBounds (0, 0, 40, 40);
    int clicks = 0, rightClicks = 0;
    button.onClick = [&clicks] { ++clicks; };
    button.onRightClick = [&rightClicks] { ++rightClicks; };

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto event = [&] (juce::ModifierKeys mods) {
        return juce::MouseEvent (source, { 10.0f, 10.0f }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button,
                                 juce::Time::getCurrentTime(), { 10.0f, 10.0f }, juce::Time::getCurrentTime(), 1, false);
    };

    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    // Down and up are sent as a pair at a point inside the button's 40 by 40 bounds, like a real
    // click. Together they must count as one right click and no ordinary one.
    button.mouseDown (event (right));
    button.mouseUp (event (right));
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);

    // While playing, the swung icon alternates with the plain one on every beat.
    button.isPlaying = true;
    EXPECT_EQ (button.currentImage (false, false), button.onDrawable.get());
    button.beatToggle = true;
    EXPECT_EQ (button.currentImage (false, false), button.swungImage.get());
    // beatToggle is still true here, so this also shows that a stopped metronome ignores it and
    // shows the plain off image.
    button.isPlaying = false;
    EXPECT_EQ (button.currentImage (false, false), button.offDrawable.get());
}

TEST (MetronomeTrainerPopup, SwitchedOffItDisablesAndGreysItsControls)
{
    MetronomeTrainerPopupWindow trainer;
    const auto& c = *trainer.metronomeColours;

    EXPECT_FALSE (trainer.enableTick.getToggleState());
    EXPECT_FALSE (trainer.jumpSlider.isEnabled());
    EXPECT_FALSE (trainer.intervalValueLabel.isEnabled());
    EXPECT_EQ (trainer.firstLabel.findColour (juce::Label::textColourId), c[38]);
    EXPECT_EQ (trainer.jumpValueLabel.findColour (juce::Label::textColourId), c[40]);

    bool reported = false;
    trainer.isOnValueChanged = [&reported] (bool on) { reported = on; };
    // triggerClick only posts the click, so the callback and the enabling of the controls can be
    // checked only after pump.
    trainer.enableTick.triggerClick();
    pump();
    EXPECT_TRUE (reported);
    EXPECT_TRUE (trainer.jumpSlider.isEnabled());
    EXPECT_EQ (trainer.thirdLabel.findColour (juce::Label::textColourId), c[37]);
}

TEST (MetronomePopupKeys, OnlyTheKeysThemselvesAreHandled)
{
    struct Case
    {
        const char* what;
        juce::KeyPress key;
        int startBpm;
        bool handled;
        int expectedBpm;
        int expectedTaps;
    };
    using K = juce::KeyPress;
    const auto cmd = juce::ModifierKeys::commandModifier;
    // A plain key steps by 10 and one with command by 1, both held within 40 to 300: 295 + 10
    // stops at 300, and 45 - 10 stops at 40. For keys that are not handled keyPressed must return
    // false, which lets JUCE offer them to other components, and the tempo must stay at 120.
    const Case cases[] = {
        { "t taps", K ('t', {}, 't'), 120, true, 120, 1 },
        { "- steps down 10", K ('-', {}, '-'), 120, true, 110, 0 },
        { "= steps up 10, clamped", K ('=', {}, '='), 295, true, 300, 0 },
        { "command = steps up 1", K ('=', cmd, 0), 299, true, 300, 0 },
        { "command - steps down 1", K ('-', cmd, 0), 45, true, 44, 0 },
        { "- clamps at 40", K ('-', {}, '-'), 45, true, 40, 0 },
        { "left arrow is not a key of the pop-up", K (K::leftKey), 120, false, 120, 0 },
        { "right arrow", K (K::rightKey), 120, false, 120, 0 },
        { "insert", K (K::insertKey), 120, false, 120, 0 },
        { "x", K ('x', {}, 'x'), 120, false, 120, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MetronomePopupWindow popup;
        int taps = 0;
        popup.tapTempoButtonClicked = [&taps] { ++taps; };
        pump(); // the controls' first values have settled
        // Set only after the first pump, so that start-up updates still in the queue cannot
        // overwrite the starting tempo.
        popup.bpmFader.setValue (c.startBpm, juce::sendNotificationSync);
        pump();

        EXPECT_EQ (popup.keyPressed (c.key), c.handled);
        pump();
        EXPECT_EQ ((int) popup.bpmFader.getValue(), c.expectedBpm);
        EXPECT_EQ (taps, c.expectedTaps);
    }
}

TEST (MetronomePopup, TempoControlsMirrorEachOtherAndLimitTheirButtons)
{
    MetronomePopupWindow popup;
    std::vector<int> reported;
    popup.bpmSliderValueChanged = [&reported] (int v) { reported.push_back (v); };
    pump();
    // Drops whatever was reported while the pop-up was starting up.
    reported.clear();

    // One below the maximum: the plus button is still enabled, and a single click reaches 300 and
    // disables it.
    popup.bpmFader.setValue (299, juce::sendNotificationSync);
    pump();
    EXPECT_EQ ((int) popup.bpmValueSlider.getValue(), 299);
    EXPECT_EQ (popup.bpmValueLabel.getText(), "299");
    EXPECT_TRUE (popup.bpmPlusButton.isEnabled());

    popup.bpmPlusButton.triggerClick();
    pump();
    EXPECT_EQ ((int) popup.bpmFader.getValue(), 300);
    EXPECT_FALSE (popup.bpmPlusButton.isEnabled());

    popup.bpmValueSlider.setValue (40, juce::sendNotificationSync);
    pump();
    EXPECT_EQ ((int) popup.bpmFader.getValue(), 40);
    EXPECT_FALSE (popup.bpmMinusButton.isEnabled());
    // Only the last report is checked, so a change may be reported more than once on its way
    // through the linked controls.
    EXPECT_EQ (reported.back(), 40);

    // The volume slider opens and closes with its button, and closes with the note button.
    popup.volumeButton.triggerClick();
    pump();
    EXPECT_TRUE (popup.volumeSlider.isVisible());
    EXPECT_TRUE (popup.volumeButton.isLit);
    popup.volumeButton.triggerClick();
    pump();
    EXPECT_FALSE (popup.volumeSlider.isVisible());
    // Both clicks are queued and handled in the order posted: the first opens the slider, the
    // second closes it.
    popup.volumeButton.triggerClick();
    popup.noteButton.triggerClick();
    pump();
    EXPECT_FALSE (popup.volumeSlider.isVisible());
    EXPECT_FALSE (popup.volumeButton.isLit);
}

TEST (RecordingPopup, SavesOnlyANamedTakeAndProposesADatedName)
{
    RecordingPopupWindow popup;
    juce::StringArray saved;
    popup.saveRecordingClicked = [&saved] (juce::StringRef name) { saved.add (name); };

    // The editor posts its change message, so the save button follows only after pump.
    popup.fileNameEditor.setText ({}, juce::sendNotification);
    pump();
    EXPECT_FALSE (popup.saveButton.isEnabled());
    // Calls the return key's handler directly. An empty name must be stopped here as well, because
    // this path does not go through the disabled button.
    popup.fileNameEditor.onReturnKey();
    EXPECT_TRUE (saved.isEmpty());

    popup.fileNameEditor.setText ("take", juce::sendNotification);
    pump();
    EXPECT_TRUE (popup.saveButton.isEnabled());
    popup.fileNameEditor.onReturnKey();
    EXPECT_EQ (saved, juce::StringArray ({ "take" }));

    std::tm morning {};
    // tm_year counts from 1900 and tm_mon from 0, so month 11 appears as 12 in the name. Hour 17
    // becomes 05 with PM.
    morning.tm_year = 2026 - 1900;
    morning.tm_mon = 11;
    morning.tm_mday = 15;
    morning.tm_hour = 5;
    morning.tm_min = 57;
    EXPECT_EQ (RecordingPopupWindow::defaultFileNameFor (morning), "riff_2026_12_15_05-57AM_");
    morning.tm_hour = 17;
    EXPECT_EQ (RecordingPopupWindow::defaultFileNameFor (morning), "riff_2026_12_15_05-57PM_");

    popup.createDefaultFileName();
    pump();
    // This name is made from the current time, so only its fixed beginning can be compared.
    EXPECT_TRUE (popup.fileNameEditor.getText().startsWith ("riff_"));
    EXPECT_TRUE (popup.saveButton.isEnabled());
}

TEST (RecordingWidgets, FolderButtonBlinksSixTimesThenGoesDark)
{
    RecordingFolderButton folder;
    folder.startBlinking (4);
    std::vector<bool> lit { folder.blinkOn };
    for (int tick = 0; tick < 7; ++tick)
    {
        // Calls the timer's step by hand. No messages are dispatched in this loop, so the running
        // timer cannot add ticks of its own. Starting lit, seven steps give eight recorded values,
        // and the last step leaves the button dark and stops the timer.
        folder.timerCallback();
        lit.push_back (folder.blinkOn);
    }
    // Lit at 0, 0.5, 1.0 and 1.5 s, dark from 1.75 s.
    EXPECT_EQ (lit, (std::vector<bool> { true, false, true, false, true, false, true, false }));
    EXPECT_FALSE (folder.isTimerRunning());

    RecRedCircleIndicator dot;
    EXPECT_TRUE (dot.isLit);
    // Both start as true, so a false result can only have been written by the call.
    bool clicks = true, childClicks = true;
    dot.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    dot.timerCallback();
    EXPECT_FALSE (dot.isLit);
}
