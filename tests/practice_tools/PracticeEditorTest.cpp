/*
 * Drives an editor on a standalone processor with button clicks, slider changes and key presses,
 * then compares what the pop-ups show with what the metronome engine and the recorder report. The
 * processor holds the engine and the recorder, so a test can destroy the editor, build another on
 * the same processor and see what survives. A click is posted as a message, so the message loop
 * has to run before its effect can be checked. Takes are made by setting a sample rate, clicking
 * start and handing sample blocks straight to the recorder. What happens to a take after that,
 * whether saved, deleted, asked about or offered again, is followed through the pop-ups, the
 * temporary file and the editor's mode bits.
 */
#include "editor_shell/EditorTestSupport.h"
#include "KX_core/metronome_popups/MetronomePopupWindow.h"
#include "KX_core/metronome_popups/MetronomeTrainerPopupWindow.h"
#include "KX_core/popups/KXInfoPopupWindow.h"
#include "KX_core/recorder/RecordingPopups.h"
#include "KX_core/recorder/RecordingWidgets.h"

#include <gtest/gtest.h>

namespace
{
// The initializer runs before main, so the environment is registered before any test starts.
// GoogleTest takes ownership of the object, which is why nothing deletes it here.
[[maybe_unused]] auto* const temporaryHome = ::testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment);

// An AudioProcessor reads the wrapper type in its constructor, so the type must be set before
// make_unique and cannot be changed on the finished object. It goes back to undefined afterwards
// so that a processor created later does not inherit it.
std::unique_ptr<EditorTest::Processor> makeStandaloneProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<EditorTest::Processor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// Gives the message loop time to deliver posted clicks and other asynchronous calls. Checks made
// before this would still see the old state.
void pump (int ms = 40)
{
    EditorTest::pumpMessages (ms);
}

// GoogleTest builds a new fixture for each test, so the engine and the recorder start fresh every
// time. Tests may replace the editor, but the processor stays the same for the whole test.
struct PracticeEditorTest : ::testing::Test
{
    // The members are already initialised when this body runs, so the processor exists before the
    // editor takes a reference to it. The pump lets anything posted by construction and resizing
    // finish before the test body begins.
    PracticeEditorTest()
    {
        editor = std::make_unique<EditorTest::Editor> (*processor);
        editor->setSize (1000, 713);
        pump();
    }

    // These accessors look the window up in the current editor on each call, so they stay right
    // after a test has rebuilt the editor. A reference kept from before the rebuild would dangle.
    // They expect the window to exist even while it is hidden, which is what lets a test ask for
    // isVisible() being false.
    MetronomePopupWindow& metronome() { return *dynamic_cast<MetronomePopupWindow*> (editor->metronomePopup.get()); }
    MetronomeTrainerPopupWindow& trainer() { return *dynamic_cast<MetronomeTrainerPopupWindow*> (editor->metronomeTrainerPopup.get()); }
    MetronomeAnimatedIconButton& toolbarButton() { return *dynamic_cast<MetronomeAnimatedIconButton*> (editor->metronomeButton.get()); }
    RecordingPopupWindow& recording() { return *dynamic_cast<RecordingPopupWindow*> (editor->recordingPopup.get()); }
    ConfirmDeleteRecordingPopupWindow& confirm() { return *dynamic_cast<ConfirmDeleteRecordingPopupWindow*> (editor->confirmDeletePopup.get()); }
    KXInfoPopupWindow& info() { return *dynamic_cast<KXInfoPopupWindow*> (editor->infoPopup.get()); }
    UnsavedTakePopupWindow& question() { return *dynamic_cast<UnsavedTakePopupWindow*> (editor->unsavedTakePopup.get()); }

    /** A short take, stopped: its pop-up is open. */
    void recordAndStop()
    {
        // The rate has to be set before the click: at a rate of 0 the start button only shows a
        // message and no take begins.
        processor->recorder.setSampleRate (48000.0);
        click (*editor->startRecordingButton);
        // Without at least one block the take would count as empty and be thrown away on stop, and
        // no recording pop-up would open.
        feedBlock();
        click (*editor->stopRecordingButton);
    }

    /** One block from the audio thread into a running take. */
    void feedBlock()
    {
        // 4800 samples at 48000 Hz are a tenth of a second. The block is silent except for one
        // sample in the first channel.
        juce::AudioBuffer<float> block (2, 4800);
        block.clear();
        block.setSample (0, 10, 0.5f);
        processor->recorder.addSamples (block.getArrayOfReadPointers(), 2, 4800);
    }
    Metronome& engine() { return processor->metronome; }

    // triggerClick() posts the click instead of calling the handler directly, so the pump is what
    // makes the button act before this returns.
    void click (juce::Button& button)
    {
        button.triggerClick();
        pump();
    }

    // Declared before the editor so that it is built first and destroyed last; the editor refers
    // to it for its whole life.
    std::unique_ptr<EditorTest::Processor> processor = makeStandaloneProcessor();
    std::unique_ptr<EditorTest::Editor> editor;
};
} // namespace

TEST_F (PracticeEditorTest, EveryMetronomeControlReachesTheEngineAndShowsItsAnswer)
{
    ASSERT_TRUE (editor->isStandalone);
    click (dynamic_cast<juce::Button&> (*editor->metronomeButton));
    ASSERT_TRUE (metronome().isVisible());
    // The mode is a set of bits. Masking checks the metronome's bit alone, whatever other bits are
    // set.
    EXPECT_NE (editor->getGuiMode() & KorvaneEditorBase::metronome, 0);
    EXPECT_EQ (engine().getBpm(), 120);

    auto& p = metronome();
    // One control and its expected result. The check runs after the action and a pump, and looks
    // at both the engine and the visible control where both matter.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        std::function<bool()> engineAgrees;
    };
    // The steps share one engine and build on each other, so their order matters. The fader leaves
    // the tempo at 97, plus makes it 98, and a typed 999 is limited to 300, where plus is
    // disabled. One click on beats plus gives 5, then three on minus give 2, where minus is
    // disabled. Dots count from zero, so dots[4] is the fifth beat and dots[1] is still in use for
    // the accent step.
    const Step steps[] = {
        { "tempo fader", [&] { p.bpmFader.setValue (97, juce::sendNotificationSync); }, [&] { return engine().getBpm() == 97 && p.bpmValueLabel.getText() == "97"; } },
        { "tempo plus", [&] { click (p.bpmPlusButton); }, [&] { return engine().getBpm() == 98; } },
        { "tempo typed", [&] { p.bpmValueLabel.setText ("999", juce::sendNotificationSync); }, [&] { return engine().getBpm() == 300 && ! p.bpmPlusButton.isEnabled(); } },
        { "beats plus", [&] { click (p.beatsPlusButton); }, [&] { return engine().getNumberOfBeats() == 5 && p.beatsLabel.getText() == "5" && p.dotsComponent.dots[4]->isVisible(); } },
        { "beats minus", [&] { for (int i = 0; i < 3; ++i) click (p.beatsMinusButton); }, [&] { return engine().getNumberOfBeats() == 2 && ! p.beatsMinusButton.isEnabled() && ! p.dotsComponent.dots[2]->isVisible(); } },
        { "accent dot", [&] { click (*p.dotsComponent.dots[1]); }, [&] { return engine().getDotAccent (1) && p.dotsComponent.dots[1]->isAccented; } },
        { "note value", [&] { click (p.noteButton); }, [&] { return engine().getNotesValue() == 1 && p.noteButton.iconIndex == 1; } },
        { "sound", [&] { click (p.soundButton); }, [&] { return engine().getChosenSound() == 1 && p.soundButton.iconIndex == 1; } },
        { "tap tempo", [&] { click (p.tapTempoButton); }, [&] { return engine().getIsTappingTempo(); } },
        { "play", [&] { click (p.playButton); }, [&] { return engine().getIsPlaying() && toolbarButton().isPlaying && p.pauseButton.isVisible(); } },
        { "pause", [&] { click (p.pauseButton); }, [&] { return ! engine().getIsPlaying() && ! toolbarButton().isPlaying && p.playButton.isVisible(); } },
        { "trainer opens", [&] { click (p.trainerButton); }, [&] { return trainer().isVisible() && ! p.getQuitButton()->isVisible(); } },
        { "trainer on", [&] { click (trainer().enableTick); }, [&] { return engine().getTrainerIsOn() && p.trainerButton.trainerEnabled && trainer().jumpSlider.isEnabled(); } },
        { "trainer jump", [&] { trainer().jumpSlider.setValue (5, juce::sendNotificationSync); }, [&] { return engine().getTrainerJumpValue() == 5; } },
        { "trainer interval", [&] { trainer().intervalSlider.setValue (3, juce::sendNotificationSync); }, [&] { return engine().getTrainerIntervalValue() == 3; } },
        { "trainer closes", [&] { click (p.trainerButton); }, [&] { return ! trainer().isVisible() && p.getQuitButton()->isVisible(); } },
        { "volume", [&] { p.volumeSlider.setValue (-6.0, juce::sendNotificationSync); }, [&] {
              // The engine needs a rate and a block size before it can process. The gain reads
              // back on the slider's own scale, so -6 must return as -6 within 0.0001 and not as a
              // linear factor.
              engine().setup (48000.0, 256);
              juce::AudioBuffer<float> block (2, 256);
              engine().process (block); // the engine takes the new volume at its next block
              return std::abs (engine().getGainValue() + 6.0f) < 1.0e-4f; } },
    };

    // The extra pump serves the steps that set a slider or a label without going through click().
    // EXPECT lets the loop go on after a failure, but later steps may then fail too because they
    // start from the state left behind.
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        pump();
        EXPECT_TRUE (step.engineAgrees());
    }

    // The bridge's reports: a beat lights its dot and swings the toolbar icon; a tempo the engine
    // changed itself moves both tempo controls.
    const bool swing = toolbarButton().beatToggle;
    // Beats are reported from zero, so 1 lights dots[1], the second of the two beats left by the
    // steps above. The icon's flag flips on each beat, so it is compared with its earlier value
    // and not with a fixed one.
    editor->metronomeManager.onMetronomeClick (1);
    EXPECT_TRUE (p.dotsComponent.dots[1]->isCurrentBeat);
    EXPECT_NE (toolbarButton().beatToggle, swing);
    engine().setBpm (150);
    editor->metronomeManager.onBpmUpdate (150);
    pump();
    EXPECT_EQ ((int) p.bpmFader.getValue(), 150);
    EXPECT_EQ (p.bpmValueLabel.getText(), "150");

    // A right click on the toolbar button starts the metronome; the pop-up follows.
    toolbarButton().onRightClick();
    EXPECT_TRUE (engine().getIsPlaying());
    EXPECT_TRUE (p.pauseButton.isVisible());
    // The right click toggles: the same call that started the metronome now stops it.
    toolbarButton().onRightClick();
    EXPECT_FALSE (engine().getIsPlaying());

    // Closing through the quit button leaves the mode and the trainer closed.
    click (p.trainerButton);
    // Opening the trainer hides the pop-up's quit button, as the steps above check, so the close
    // is called directly here and not clicked.
    p.closeWindow();
    EXPECT_EQ (editor->getGuiMode() & KorvaneEditorBase::metronome, 0);
    EXPECT_FALSE (trainer().isVisible());
}

TEST_F (PracticeEditorTest, AReopenedEditorShowsTheMetronomeAsItRuns)
{
    // The values differ from the starting ones, 120 bpm and four beats, so a new editor that
    // merely showed its defaults would fail the checks below.
    engine().setBpm (97);
    engine().setTrainerIsOn (true);
    engine().setNumberOfBeats (6);
    engine().startPlaying();
    // Only the editor goes. The engine belongs to the processor and keeps playing, which is the
    // state the next editor has to pick up.
    editor.reset();

    editor = std::make_unique<EditorTest::Editor> (*processor);
    editor->setSize (1000, 713);
    pump();

    EXPECT_EQ ((int) metronome().bpmFader.getValue(), 97);
    EXPECT_EQ (metronome().bpmValueLabel.getText(), "97");
    EXPECT_EQ (engine().getBpm(), 97); // nothing reset it
    EXPECT_TRUE (trainer().enableTick.getToggleState());
    EXPECT_TRUE (metronome().trainerButton.trainerEnabled);
    EXPECT_EQ (metronome().beatsLabel.getText(), "6");
    EXPECT_TRUE (metronome().pauseButton.isVisible());
    EXPECT_TRUE (toolbarButton().isPlaying);
    engine().stopPlaying();
}

TEST_F (PracticeEditorTest, ATakeIsKeptUntilItIsSavedOrTheDeleteIsConfirmed)
{
    auto& recorder = processor->recorder;
    auto& manager = editor->recordingManager;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("practice-recordings-" + juce::Uuid().toString());
    // Neither this folder nor its parent has been created, so the first save has nowhere to write
    // and fails. The random name keeps separate runs out of each other's files.
    juce::String folderSetting = folder.getChildFile ("not-there").getFullPathName();
    // The string is captured by reference, so assigning to it later redirects the next save
    // without installing a new function.
    manager.readRecordingFolderSetting = [&folderSetting] { return folderSetting; };
    // With the Ogg setting off the take is saved as a .wav, the extension the file checks below
    // rely on.
    manager.readOggFormatSetting = [] { return false; };

    auto& start = *editor->startRecordingButton;
    auto& stop = *editor->stopRecordingButton;

    // Before the device runs: the reason, and no take started.
    recorder.setSampleRate (0.0);
    click (start);
    EXPECT_TRUE (info().isVisible());
    EXPECT_EQ (info().label.getText(), Recorder::deviceNotRunningMessage);
    click (info().okButton);
    // A refused start must also leave the recording bit clear, or the editor would stay in
    // recording mode with no take.
    EXPECT_EQ (editor->getGuiMode() & KorvaneEditorBase::recording, 0);
    EXPECT_TRUE (start.isVisible());

    // Records one block and stops, checking that the start and stop buttons swap places meanwhile.
    // A failed ASSERT in here returns from the lambda only, and the test itself goes on.
    const auto recordSomething = [&] {
        recorder.setSampleRate (48000.0);
        click (start);
        ASSERT_TRUE (recorder.isRecording());
        EXPECT_TRUE (stop.isVisible());
        EXPECT_FALSE (start.isVisible());
        juce::AudioBuffer<float> block (2, 4800);
        block.clear();
        block.setSample (0, 10, 0.5f);
        recorder.addSamples (block.getArrayOfReadPointers(), 2, 4800);
        click (stop);
        EXPECT_FALSE (recorder.isRecording());
    };

    recordSomething();
    ASSERT_TRUE (recording().isVisible());
    EXPECT_TRUE (recording().fileNameEditor.getText().startsWith ("riff_"));
    EXPECT_TRUE (start.isVisible());
    // The button is back but disabled: no new take can start while this one waits to be saved or
    // deleted.
    EXPECT_FALSE (start.isEnabled());
    EXPECT_NE (editor->getGuiMode() & KorvaneEditorBase::recording, 0);

    // A veil click never closes a take's pop-up.
    editor->onVeilClicked();
    EXPECT_TRUE (recording().isVisible());

    // A failed save says why and keeps both the pop-up and the take for another try.
    recording().fileNameEditor.setText ("first idea", juce::sendNotification);
    click (recording().saveButton);
    EXPECT_TRUE (info().isVisible());
    EXPECT_EQ (info().label.getText(), RecordingManager::cannotSaveMessage);
    EXPECT_TRUE (recording().isVisible());
    // Until a save succeeds or the delete is confirmed, the temporary file is the take, so it has
    // to outlast the failed attempt.
    EXPECT_TRUE (manager.getTemporaryFile().existsAsFile());
    click (info().okButton);
    EXPECT_TRUE (recording().isVisible());
    EXPECT_NE (editor->getGuiMode() & KorvaneEditorBase::recording, 0); // the veil stays behind the pop-up

    // With the folder in place and the setting pointing at it, the same button is clicked again.
    // The name typed before the failure is still in the field, hence "first idea.wav".
    folder.createDirectory();
    folderSetting = folder.getFullPathName();
    click (recording().saveButton);
    EXPECT_FALSE (recording().isVisible());
    EXPECT_TRUE (folder.getChildFile ("first idea.wav").existsAsFile());
    // A successful save leaves no temporary file, so the take cannot be offered a second time.
    EXPECT_FALSE (manager.getTemporaryFile().exists());
    EXPECT_TRUE (start.isEnabled());
    EXPECT_TRUE (dynamic_cast<RecordingFolderButton&> (*editor->recordingFolderButton).blinkOn);
    EXPECT_EQ (editor->getGuiMode() & KorvaneEditorBase::recording, 0);

    // "Don't save", then "CANCEL": all as it was. Then "YES, DELETE": the take is gone.
    recordSomething();
    click (recording().dontSaveButton);
    EXPECT_TRUE (confirm().isVisible());
    // This veil belongs to the recording pop-up and covers it while the confirmation is open. It
    // is separate from the editor's own veil, which lies behind both.
    EXPECT_TRUE (recording().veil.isVisible());
    click (confirm().cancelButton);
    EXPECT_FALSE (confirm().isVisible());
    EXPECT_FALSE (recording().veil.isVisible());
    EXPECT_TRUE (recording().isVisible());
    EXPECT_TRUE (manager.getTemporaryFile().existsAsFile());

    click (recording().dontSaveButton);
    click (confirm().confirmButton);
    EXPECT_FALSE (confirm().isVisible());
    EXPECT_FALSE (recording().isVisible());
    EXPECT_FALSE (manager.getTemporaryFile().exists());
    EXPECT_TRUE (start.isEnabled());
    EXPECT_EQ (editor->getGuiMode() & KorvaneEditorBase::recording, 0);

    folder.deleteRecursively();
}

TEST_F (PracticeEditorTest, ADeviceChangeEndsTheTakeAndOffersItForSaving)
{
    auto& recorder = processor->recorder;
    recorder.setSampleRate (48000.0);
    click (*editor->startRecordingButton);
    ASSERT_TRUE (recorder.isRecording());
    feedBlock();

    // The rate changes while the take is running, so the rest of the audio would no longer match
    // the 48000 Hz part already recorded.
    recorder.setSampleRate (44100.0); // the device restarted at another rate
    // Calls the indicator's timer callback by hand, so the test does not depend on when the timer
    // would next fire.
    dynamic_cast<RecRedCircleIndicator&> (*editor->recordingIndicator).timerCallback();
    pump();

    // Both windows are open at once: the message explains why the take ended, and the pop-up
    // behind it still offers the take.
    EXPECT_TRUE (recording().isVisible());
    EXPECT_TRUE (info().isVisible());
    EXPECT_EQ (info().label.getText(), RecordingManager::endedByDeviceChangeMessage);
    EXPECT_TRUE (editor->recordingManager.getTemporaryFile().existsAsFile());
    // Removes the take through the manager directly, without the two clicks a player would need.
    editor->recordingManager.discardRecording();
}

TEST_F (PracticeEditorTest, AReopenedEditorShowsATakeStillRecording)
{
    processor->recorder.setSampleRate (48000.0);
    click (*editor->startRecordingButton);
    ASSERT_TRUE (processor->recorder.isRecording());
    feedBlock();

    // The running take lives in the processor's recorder. The new editor has to read that state
    // when it opens and show the stop button in place of start.
    editor.reset();
    editor = std::make_unique<EditorTest::Editor> (*processor);
    editor->setSize (1000, 713);
    pump();

    EXPECT_TRUE (processor->recorder.isRecording()); // closing the window does not end the take
    EXPECT_TRUE (editor->stopRecordingButton->isVisible());
    EXPECT_FALSE (editor->startRecordingButton->isVisible());

    click (*editor->stopRecordingButton);
    EXPECT_FALSE (processor->recorder.isRecording());
    EXPECT_TRUE (recording().isVisible());
    editor->recordingManager.discardRecording();
}

TEST_F (PracticeEditorTest, WhatWouldEndAnUnsavedTakeWaitsForTheAnswer)
{
    auto& recorder = processor->recorder;
    auto& manager = editor->recordingManager;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("practice-recordings-" + juce::Uuid().toString());
    folder.createDirectory();
    manager.readRecordingFolderSetting = [folder] { return folder.getFullPathName(); };
    manager.readOggFormatSetting = [] { return false; };

    // A counter and not a flag, so a callback that ran twice would also fail the checks.
    int proceeded = 0;
    // The callback runs at once if no take is at stake, and otherwise waits for the player's
    // answer. The pump gives the question time to open.
    const auto askToEndTheTake = [&] {
        editor->askBeforeEndingTake ([&proceeded] { ++proceeded; });
        pump();
    };

    // No take: at once.
    askToEndTheTake();
    EXPECT_EQ (proceeded, 1);
    EXPECT_FALSE (question().isVisible());

    enum class Answer { cancel, escape, discard, save };
    // For each answer: whether the waiting action runs, whether the take survives, and how many
    // .wav files the folder then holds. That number is the folder's total, so the saving case
    // comes last; its file would otherwise be counted in the cases after it.
    const struct
    {
        Answer answer;
        bool proceeds, takeKept;
        int filesSaved;
    } cases[] = {
        { Answer::cancel, false, true, 0 },
        { Answer::escape, false, true, 0 },
        { Answer::discard, true, false, 0 },
        { Answer::save, true, false, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.answer);
        proceeded = 0;

        // A running take stops first and is the take asked about.
        recorder.setSampleRate (48000.0);
        click (*editor->startRecordingButton);
        ASSERT_TRUE (recorder.isRecording());
        feedBlock();
        // Nothing clicks stop here: asking is what ends the recording. The recording pop-up opens
        // too and lies veiled under the question.
        askToEndTheTake();
        EXPECT_FALSE (recorder.isRecording());
        EXPECT_TRUE (question().isVisible());
        EXPECT_TRUE (recording().isVisible());
        EXPECT_TRUE (recording().veil.isVisible());
        EXPECT_EQ (proceeded, 0);

        switch (c.answer)
        {
            case Answer::cancel:  click (question().cancelButton); break;
            // The key goes straight to the window instead of through click(), so it needs a pump
            // of its own.
            case Answer::escape:  question().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); pump(); break;
            case Answer::discard: click (question().discardButton); break;
            case Answer::save:    click (question().saveButton); pump(); break;
        }

        EXPECT_FALSE (question().isVisible());
        EXPECT_FALSE (recording().veil.isVisible());
        EXPECT_EQ (proceeded, c.proceeds ? 1 : 0);
        EXPECT_EQ (manager.getTemporaryFile().existsAsFile(), c.takeKept);
        EXPECT_EQ (recording().isVisible(), c.takeKept);
        // The start button is enabled exactly when no take is waiting.
        EXPECT_EQ (editor->startRecordingButton->isEnabled(), ! c.takeKept);
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.wav"), c.filesSaved);

        // Cancel and Escape keep the take, so it is deleted here; otherwise the start button would
        // stay disabled and the next case could not record.
        if (c.takeKept)
        {
            click (recording().dontSaveButton);
            click (confirm().confirmButton);
            EXPECT_EQ (proceeded, 0); // a cancelled wait stays cancelled
        }
    }

    folder.deleteRecursively();
}

// A take that holds nothing (no block came while it ran) is thrown away: the player is told why,
// nothing is offered for saving, and whatever waited for the take goes ahead. Each way a take
// ends: the stop button, the device's stop, a question before something ends the take.
TEST_F (PracticeEditorTest, ATakeThatHoldsNothingIsNotOfferedAndSaysWhy)
{
    // Each of the three endings is run once without samples and once with them, six takes in all
    // on the same editor.
    enum class End { stopButton, deviceStopped, askedBeforeEnding };
    for (const auto end : { End::stopButton, End::deviceStopped, End::askedBeforeEnding })
    {
        for (const bool withSamples : { false, true })
        {
            SCOPED_TRACE (juce::String ((int) end) + (withSamples ? " with samples" : " empty"));
            processor->recorder.setSampleRate (48000.0);
            click (*editor->startRecordingButton);
            ASSERT_TRUE (processor->recorder.isRecording());
            if (withSamples)
                feedBlock();

            auto proceeded = 0;
            // Each branch ends the take in its own way. The device-stop call returns whether a
            // take was left to save, so its result equals withSamples: false for the empty take,
            // true for the other.
            switch (end)
            {
                case End::stopButton: click (*editor->stopRecordingButton); break;
                case End::deviceStopped: EXPECT_EQ (editor->endTakeBecauseTheDeviceStopped(), withSamples); pump(); break;
                case End::askedBeforeEnding: editor->askBeforeEndingTake ([&proceeded] { ++proceeded; }); pump(); break;
            }

            EXPECT_FALSE (processor->recorder.isRecording());
            // One flag decides all of these. With samples the pop-up opens, the take counts as
            // unsaved and start is disabled; without them the message appears and start is ready
            // again.
            EXPECT_EQ (recording().isVisible(), withSamples);
            EXPECT_EQ (editor->hasUnsavedTake(), withSamples);
            EXPECT_EQ (editor->startRecordingButton->isEnabled(), ! withSamples);
            EXPECT_TRUE (editor->startRecordingButton->isVisible());
            EXPECT_EQ (info().isVisible(), ! withSamples);
            if (! withSamples)
                EXPECT_EQ (info().label.getText(), RecordingManager::nothingRecordedMessage);
            if (end == End::askedBeforeEnding)
            {
                EXPECT_EQ (question().isVisible(), withSamples);
                // An empty take leaves nothing to ask about, so the callback has already run once.
                // With samples it is still waiting, and the count is 0.
                EXPECT_EQ (proceeded, withSamples ? 0 : 1);
            }

            // Closes what this round opened, from the top down. Cancelling the question keeps the
            // take and uncovers its pop-up, from which it can then be deleted.
            if (info().isVisible())
                click (info().okButton);
            if (question().isVisible())
                click (question().cancelButton);
            if (recording().isVisible())
            {
                click (recording().dontSaveButton);
                click (confirm().confirmButton);
            }
            // The next round starts a new take on the same editor, so no file and no recording
            // mode may be left over.
            EXPECT_FALSE (editor->recordingManager.getTemporaryFile().exists());
            EXPECT_EQ (editor->getGuiMode() & KorvaneEditorBase::recording, 0);
        }
    }
}

// Escape closes whichever window a click on the veil beside it closes (the audio settings among
// them), and only those: a take's pop-up holds a take and stays. With nothing open the key is
// not the editor's.
TEST_F (PracticeEditorTest, EscapeClosesWhatAClickBesideItCloses)
{
    // Hands the key to the editor directly, so keyboard focus plays no part. The result tells
    // whether the editor used the key.
    const auto escape = [this] { return editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); };
    EXPECT_FALSE (escape()) << "nothing open: the key goes on to the window";

    // The window is fetched by a function because the pointer is wanted after opening, not when
    // the table is built.
    const struct
    {
        const char* what;
        std::function<void()> open;
        std::function<juce::Component*()> window;
    } cases[] = {
        { "the audio settings", [this] { editor->openStandaloneSettingsWindow(); }, [this] { return editor->tabbedSettingsWindow.get(); } },
        { "the about window", [this] { editor->openAboutWindow(); }, [this] { return editor->aboutWindow.get(); } },
        { "the gate's settings", [this] { editor->openGateSettingsWindow(); }, [this] { return editor->gateSettingsWindow.get(); } },
        { "the tuner", [this] { click (dynamic_cast<juce::Button&> (*editor->tunerButton)); }, [this] { return editor->tunerPopup.get(); } },
        { "the metronome", [this] { click (toolbarButton()); }, [this] { return &metronome(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.open();
        pump();
        ASSERT_NE (c.window(), nullptr);
        ASSERT_TRUE (c.window()->isVisible());
        EXPECT_TRUE (escape());
        pump();
        EXPECT_FALSE (c.window()->isVisible());
        EXPECT_FALSE (editor->veil.isVisible());
        // The whole mode is compared with 0, not a single bit, so each window has to leave the
        // editor as the next case expects it.
        EXPECT_EQ (editor->getGuiMode(), 0);
    }

    recordAndStop();
    ASSERT_TRUE (recording().isVisible());
    // The key counts as used although nothing closes, so it does not travel on to the window while
    // a take is waiting.
    EXPECT_TRUE (escape());
    EXPECT_TRUE (recording().isVisible()) << "a take's pop-up is not closed by Escape";
    click (recording().dontSaveButton);
    click (confirm().confirmButton);
}

TEST_F (PracticeEditorTest, ATakeLeftUnsavedIsOfferedWhenTheEditorOpensAgain)
{
    // The application ended with the take's pop-up open: the next start offers it.
    recordAndStop();
    ASSERT_TRUE (recording().isVisible());
    // Destroying the editor alone stands for the application ending. The processor, and with it
    // the recorder, carries on.
    editor.reset();
    // The recorder still has a rate for the stopped take. The checks on the next editor only make
    // sense while it does.
    ASSERT_TRUE (processor->recorder.getTakeSampleRate() > 0.0);

    editor = std::make_unique<EditorTest::Editor> (*processor);
    editor->setSize (1000, 713);
    pump();

    EXPECT_TRUE (recording().isVisible());
    // A take found on opening is announced with a text other than the usual title. Deleting it
    // brings the usual title back, as checked below.
    EXPECT_NE (recording().textLabel.getText(), juce::String (RecordingPopupWindow::title));
    EXPECT_FALSE (editor->startRecordingButton->isEnabled());
    EXPECT_TRUE (editor->hasUnsavedTake());

    click (recording().dontSaveButton);
    click (confirm().confirmButton);
    EXPECT_FALSE (editor->hasUnsavedTake());
    EXPECT_EQ (recording().textLabel.getText(), juce::String (RecordingPopupWindow::title));

    // Nothing left: the next editor opens without the pop-up.
    editor.reset();
    editor = std::make_unique<EditorTest::Editor> (*processor);
    editor->setSize (1000, 713);
    pump();
    EXPECT_FALSE (recording().isVisible());
}
