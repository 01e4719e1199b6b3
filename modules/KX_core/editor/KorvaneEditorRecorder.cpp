// The recorder's part of the editor base (standalone application only): the record, stop and
// folder buttons, the red dot, the three recording pop-ups and their hooks to the recording
// manager. A take is never lost here: it goes only when saved or when the player confirms.
#include "KX_core/editor/KorvaneEditorBase.h"

#include "KX_core/buttons/SVGToggleButton.h"
#include "KX_core/popups/KXInfoPopupWindow.h"
#include "KX_core/recorder/RecordingPopups.h"
#include "KX_core/recorder/RecordingWidgets.h"

#include <utility>

namespace
{
const juce::String leftTakeTitle { "Save your last recording?" };
} // namespace

void KorvaneEditorBase::createRecorderComponents()
{
    startRecordingButton = std::make_unique<SVGToggleButton> ("StartRecording", "rec_svg", "rec_hover_svg");
    stopRecordingButton = std::make_unique<SVGToggleButton> ("StopRecording", "rec_hover_svg", "rec_hover_svg");
    recordingFolderButton = std::make_unique<RecordingFolderButton>();
    recordingIndicator = std::make_unique<RecRedCircleIndicator>();
    recordingPopup = std::make_unique<RecordingPopupWindow>();
    confirmDeletePopup = std::make_unique<ConfirmDeleteRecordingPopupWindow>();
    unsavedTakePopup = std::make_unique<UnsavedTakePopupWindow>();
    infoPopup = std::make_unique<KXInfoPopupWindow>();
    recordingManager.setRecorder (&processor.recorder);
}

void KorvaneEditorBase::addRecorderComponents()
{
    const auto& names = *juce::SharedResourcePointer<KXComponentNames>();

    if (startRecordingButton != nullptr && startRecordingButton->onClick == nullptr)
    {
        names[KXComponentNames::startRecording].applyTo (*startRecordingButton);
        startRecordingButton->onClick = [this] { startRecordingClicked(); };
    }

    if (stopRecordingButton != nullptr && stopRecordingButton->onClick == nullptr)
    {
        names[KXComponentNames::stopRecording].applyTo (*stopRecordingButton);
        stopRecordingButton->onClick = [this] { stopRecordingClicked(); };
    }

    if (recordingFolderButton != nullptr)
    {
        names[KXComponentNames::openRecordingsFolder].applyTo (*recordingFolderButton);
        recordingFolderButton->onClick = [this] { openRecordingFolder(); };
    }

    // A change of the device's rate or channels ends a take by itself: the editor then stops as
    // if the player had, so the take can be saved.
    auto* dot = dynamic_cast<RecRedCircleIndicator*> (recordingIndicator.get());
    if (dot != nullptr)
        dot->onTick = [this] {
            if (stopRecordingButton != nullptr && stopRecordingButton->isVisible() && recordingManager.getRecorder() != nullptr
                && ! recordingManager.getRecorder()->isRecording())
                stopRecordingClicked();
        };

    // The recorder outlives the editor: a window reopened during a take shows it running.
    if (dot != nullptr && startRecordingButton != nullptr && stopRecordingButton != nullptr && processor.recorder.isRecording())
    {
        startRecordingButton->setEnabled (false);
        startRecordingButton->setVisible (false);
        stopRecordingButton->setEnabled (true);
        stopRecordingButton->setVisible (true);
        dot->isLit = false;
        dot->startTimerHz (2);
    }
}

void KorvaneEditorBase::addRecorderPopupWindow()
{
    auto* popup = dynamic_cast<RecordingPopupWindow*> (recordingPopup.get());
    auto* confirm = dynamic_cast<ConfirmDeleteRecordingPopupWindow*> (confirmDeletePopup.get());
    auto* info = dynamic_cast<KXInfoPopupWindow*> (infoPopup.get());

    if (popup == nullptr || confirm == nullptr || info == nullptr)
        return;

    popup->onWindowOpen = [this, popup] {
        openPattern (recording);
        popup->createDefaultFileName();
        popup->grabKeyboardFocus();
    };
    popup->onWindowClose = [this] {
        closePattern (recording);
        grabKeyboardFocus();
    };

    info->onWindowOpen = [this, info] {
        openPattern (recording);
        info->toFront (true);
    };
    // The information pop-up may sit over the recording pop-up (a failed save): the mode stays
    // while that one is open.
    info->onWindowClose = [this, popup] {
        if (popup->isVisible())
        {
            popup->grabKeyboardFocus();
            return;
        }
        closePattern (recording);
        grabKeyboardFocus();
    };

    popup->saveRecordingClicked = [this] (juce::StringRef name) { saveRecordingClicked (juce::String (name)); };
    popup->deleteRecordingClicked = [confirm] {
        confirm->setVisible (true);
        confirm->toFront (true);
        confirm->onWindowOpen();
    };

    confirm->onWindowOpen = [popup, confirm] {
        popup->veil.setVisible (true);
        confirm->grabKeyboardFocus();
        confirm->cancelButton.grabKeyboardFocus();
    };
    confirm->onWindowClose = [popup] { popup->veil.setVisible (false); };
    confirm->cancelClicked = [confirm] {
        confirm->setVisible (false);
        confirm->onWindowClose();
    };
    confirm->confirmClicked = [this, confirm] {
        recordingManager.discardRecording();
        confirm->setVisible (false);
        confirm->onWindowClose();
        takeSettled();
    };

    if (auto* question = dynamic_cast<UnsavedTakePopupWindow*> (unsavedTakePopup.get()))
    {
        question->onWindowOpen = [popup, question] {
            popup->veil.setVisible (true);
            question->toFront (true);
            question->cancelButton.grabKeyboardFocus();
        };
        question->onWindowClose = [popup] { popup->veil.setVisible (false); };
        question->cancelClicked = [this, question] {
            afterTakeSettled = nullptr;
            question->closeWindow();
        };
        question->discardClicked = [this, question] {
            question->closeWindow();
            recordingManager.discardRecording();
            takeSettled();
        };
        question->saveClicked = [this, popup, question] {
            question->closeWindow();
            if (popup->fileNameEditor.getText().isEmpty())
                popup->createDefaultFileName();
            saveRecordingClicked (popup->fileNameEditor.getText());
        };
    }

    // A take an earlier run left (the application ended with the take unsaved) is offered again
    // once the window shows.
    if (recordingManager.hasPendingTake())
    {
        juce::Component::SafePointer<KorvaneEditorBase> safeThis (this);
        juce::MessageManager::callAsync ([safeThis] {
            if (safeThis != nullptr)
                safeThis->offerLeftTake();
        });
    }
}

void KorvaneEditorBase::offerLeftTake()
{
    auto* popup = dynamic_cast<RecordingPopupWindow*> (recordingPopup.get());

    if (popup == nullptr || popup->isVisible() || ! recordingManager.hasPendingTake())
        return;

    RecordingManager::repairTakeLengths (recordingManager.getTemporaryFile());
    startRecordingButton->setEnabled (false);
    popup->setVisible (true);
    popup->toFront (true);
    popup->onWindowOpen();
    popup->textLabel.setText (leftTakeTitle, juce::dontSendNotification);
}

void KorvaneEditorBase::takeSettled()
{
    if (auto* popup = dynamic_cast<RecordingPopupWindow*> (recordingPopup.get()))
    {
        popup->setVisible (false);
        popup->onWindowClose();
        popup->textLabel.setText (RecordingPopupWindow::title, juce::dontSendNotification);
    }

    if (startRecordingButton != nullptr)
        startRecordingButton->setEnabled (true);

    // From the message loop: what waited may replace this editor (a reset).
    if (auto next = std::exchange (afterTakeSettled, nullptr))
        juce::MessageManager::callAsync (std::move (next));
}

bool KorvaneEditorBase::hasUnsavedTake() const
{
    return isStandalone && recordingManager.getRecorder() != nullptr
        && (recordingManager.getRecorder()->isRecording() || recordingManager.hasPendingTake());
}

void KorvaneEditorBase::askBeforeEndingTake (std::function<void()> proceed)
{
    auto* question = dynamic_cast<UnsavedTakePopupWindow*> (unsavedTakePopup.get());

    const auto canAsk = question != nullptr && recordingPopup != nullptr;

    // A running take stops first: it is the take the question is about, if it holds anything.
    if (canAsk && hasUnsavedTake() && recordingManager.getRecorder()->isRecording())
        stopRecordingClicked();

    if (! canAsk || ! hasUnsavedTake())
    {
        proceed();
        return;
    }

    afterTakeSettled = std::move (proceed);
    question->setVisible (true);
    question->onWindowOpen();
}

void KorvaneEditorBase::showRecordingMessage (const juce::String& message)
{
    auto* info = dynamic_cast<KXInfoPopupWindow*> (infoPopup.get());

    if (info == nullptr)
        return;

    info->setMessage (message);
    info->setVisible (true);
    info->onWindowOpen();
}

void KorvaneEditorBase::startRecordingClicked()
{
    const auto result = recordingManager.startRecording();

    if (result.failed())
    {
        showRecordingMessage (result.getErrorMessage());
        return;
    }

    startRecordingButton->setEnabled (false);
    startRecordingButton->setVisible (false);
    stopRecordingButton->setEnabled (true);
    stopRecordingButton->setVisible (true);

    if (auto* dot = dynamic_cast<RecRedCircleIndicator*> (recordingIndicator.get()))
    {
        dot->isLit = false;
        dot->repaint();
        dot->startTimerHz (2);
    }
}

bool KorvaneEditorBase::endTakeBecauseTheDeviceStopped()
{
    if (stopRecordingButton == nullptr || ! stopRecordingButton->isVisible())
        return false;

    stopRecordingClicked();
    return recordingManager.hasPendingTake();
}

void KorvaneEditorBase::stopRecordingClicked()
{
    const auto result = recordingManager.stopRecording();

    // A take that holds nothing was thrown away: nothing is offered, the failure says why.
    const auto kept = recordingManager.hasPendingTake();
    startRecordingButton->setEnabled (! kept);
    stopRecordingButton->setEnabled (false);

    if (kept && recordingPopup != nullptr)
    {
        recordingPopup->setVisible (true);
        recordingPopup->toFront (true);
        recordingPopup->onWindowOpen();
    }

    startRecordingButton->setVisible (true);
    stopRecordingButton->setVisible (false);

    if (auto* dot = dynamic_cast<RecRedCircleIndicator*> (recordingIndicator.get()))
    {
        dot->stopTimer();
        dot->isLit = true;
        dot->repaint();
    }

    // A take that lost samples or ended early is still offered for saving, with the reason.
    if (result.failed())
        showRecordingMessage (result.getErrorMessage());
}

void KorvaneEditorBase::saveRecordingClicked (const juce::String& name)
{
    auto* popup = dynamic_cast<RecordingPopupWindow*> (recordingPopup.get());

    if (popup == nullptr || recordingManager.isSaving())
        return;

    popup->saveButton.setEnabled (false);
    popup->dontSaveButton.setEnabled (false);

    recordingManager.saveToFileAsync (name, [this, popup, name] (juce::Result result) {
        popup->saveButton.setEnabled (popup->fileNameEditor.getText().isNotEmpty());
        popup->dontSaveButton.setEnabled (true);

        // A failed save keeps the pop-up and the take, so the player can try again; what
        // waited for the take does not happen.
        if (result.failed())
        {
            afterTakeSettled = nullptr;
            showRecordingMessage (result.getErrorMessage());
            return;
        }

        takeSettled();

        if (auto* folder = dynamic_cast<RecordingFolderButton*> (recordingFolderButton.get()))
            folder->startBlinking (4);

        // A name that had to change is confirmed with the name the file really got.
        const auto renamed = RecordingManager::describeRenamedTake (name, recordingManager.getLastSavedFile());
        if (renamed.isNotEmpty())
            showRecordingMessage (renamed);
    });
}
