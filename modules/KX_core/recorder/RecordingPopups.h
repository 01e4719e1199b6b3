#pragma once

#include "KX_core/popups/KXPopupTextEditor.h"
#include "KX_core/popups/KXPopupWindow.h"
#include "KX_core/widgets/OpalineLabel.h"

#include <functional>

/** Opens when a recording stops: the player names the take and saves it, or throws it away. */
class RecordingPopupWindow : public KXPopupWindow
{
public:
    RecordingPopupWindow();
    ~RecordingPopupWindow() override;

    void placeComponents() override;

    /** Puts riff_<date>_<12-hour time>_ (local time now) into the name field. */
    void createDefaultFileName();
    static juce::String defaultFileNameFor (const std::tm& localTime);

    std::function<void (juce::StringRef)> saveRecordingClicked = [] (juce::StringRef) {};
    std::function<void()> deleteRecordingClicked = [] {};

    static constexpr const char* title = "Save recording";

    OpalineCentredLabel textLabel { "textLabel", title };
    KXPopupTextEditor fileNameEditor { false };
    KXPopupButton saveButton { "Save", PopupButtonType::primary };
    KXPopupButton dontSaveButton { "Don't save", PopupButtonType::standard };

private:
    void saveIfNamed();

    KXPopupTextEditorLookAndFeel editorLookAndFeel;
};

/** Asks before a take is thrown away; opens over the recording pop-up. */
class ConfirmDeleteRecordingPopupWindow : public KXPopupWindow
{
public:
    ConfirmDeleteRecordingPopupWindow();

    void placeComponents() override;

    std::function<void()> onWindowClose = [] {};
    std::function<void()> onWindowOpen = [] {};
    std::function<void()> cancelClicked = [] {};
    std::function<void()> confirmClicked = [] {};

    OpalineCentredLabel textLabel { "textLabel", "Are you sure you want to delete this recording?" };
    KXPopupButton cancelButton { "CANCEL", PopupButtonType::standard };
    KXPopupButton confirmButton { "YES, DELETE", PopupButtonType::destructive };
};

/** Asks what becomes of a take that is not saved yet before something ends it (a reset, a
    loaded state, quitting): save it, throw it away, or leave everything as it is. */
class UnsavedTakePopupWindow : public KXPopupWindow
{
public:
    UnsavedTakePopupWindow();

    void placeComponents() override;
    /** Escape cancels. */
    bool keyPressed (const juce::KeyPress& key) override;

    std::function<void()> saveClicked = [] {};
    std::function<void()> discardClicked = [] {};
    std::function<void()> cancelClicked = [] {};

    OpalineCentredLabel textLabel { "textLabel", "Your recording isn't saved yet." };
    KXPopupButton saveButton { "SAVE", PopupButtonType::primary };
    KXPopupButton discardButton { "DISCARD", PopupButtonType::destructive };
    KXPopupButton cancelButton { "CANCEL", PopupButtonType::standard };
};
