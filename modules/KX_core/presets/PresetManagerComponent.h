#pragma once

#include "KX_core/buttons/ExpandedButtonOverlay.h"
#include "KX_core/buttons/SvgButton.h"
#include "KX_core/editor/ExternalLauncher.h"
#include "KX_core/presets/PresetList.h"
#include "KX_core/presets/PresetManagerControls.h"
#include "KX_core/presets/PresetPopupWindow.h"
#include "KX_core/presets/StateAndPresetManager.h"
#include "KX_core/widgets/OpalineLabel.h"

#include <functional>
#include <memory>

/** Ticks the entry with this id and every sub-menu title on the way to it; true when the item is
    the entry or leads to it. */
bool TickSelectedItemPath (int id, juce::PopupMenu::Item* item);

/** The preset bar: snapshot buttons A and B with the copy arrow, the preset list with previous
    and next arrows, undo and redo. It drives one StateAndPresetManager and reflects what the
    manager reports. Message thread only (modifiedCurrentPreset may be called from any thread). */
class PresetManagerComponent : public FloatPrecisionComponent
{
public:
    class SaveComponent;
    class DeleteComponent;

    // Menu ids: 1 the default preset, 2 the reset state, 3 and up the user then stock presets.
    static constexpr int defaultPresetId = 1;
    static constexpr int resetAllId = 2;
    static constexpr int firstUserPresetId = 3;
    static constexpr int saveAsId = -2;
    static constexpr int openFolderId = -3;
    static constexpr int snapshotRadioGroup = 191;

    PresetManagerComponent (juce::Component& host, StateAndPresetManager* manager, bool showUndoRedo);
    ~PresetManagerComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    virtual void addStockPresets() {}

    void addAllComponents();
    void setButtonLamdas();

    //==============================================================================
    // The preset menu and stepping.
    void presetsAvailableChanged (bool afterSave);
    void addUserPresetsInFolders (juce::StringArray folders, juce::Array<juce::StringArray> presetsByFolder,
                                  juce::StringArray allUserPresets);
    void addUserPresets (juce::StringArray names);
    void addStockPresetsToMenu (juce::StringRef category, juce::StringArray& names, int& nextId);
    static void addSubCategory (juce::PopupMenu& menu, juce::String title, juce::StringArray& names, int& nextId);
    void resetCategories() { barCategoryMenus.clear(); }
    void updatePresetMenuHighlighting();
    /** Steps to the previous or next preset; lands only on preset ids (1 default, 2 reset, 3 and
        up), never on the menu's commands. */
    void switchPreset (bool next);
    void setDefaultPreset();
    void resetAll();
    void updatePresetName();
    void modifiedCurrentPreset();
    juce::String getCurrentPresetName() const { return presetList.getText(); }
    /** The list's change handler: loads the chosen preset. */
    void presetListChanged();

    //==============================================================================
    // Snapshots, undo, files, panels.
    void abButtonClicked();
    static void abButtonClicked (StateAndPresetManager* manager, juce::Button& a, juce::Button& b,
                                 std::function<void()> afterSwitch, std::function<void()> updateArrow,
                                 std::function<void()> updateName);
    void abArrowButtonClicked();
    static void abArrowButtonClicked (StateAndPresetManager* manager, juce::Button& a, juce::Button& b);
    void setabArrowDirection();
    static void setABButtonInitialState (StateAndPresetManager* manager, juce::Button& a, juce::Button& b);
    void setInitialButtonState();
    void updateUndoRedo();
    void undoOrRedo (bool undo);

    /** Save As through the native dialog (it asks before replacing the file as typed). */
    void openSavePresetBrowser();
    /** What the dialog's completion does: a name in the preset folder is saved with the preset
        extension, so a preset it would replace that the dialog did not name is asked about first;
        a save that fails is told. An empty file (a cancelled dialog) changes nothing. */
    void saveChosenFileAskingAndTelling (const juce::File& file);
    /** Saves to the chosen file (with the preset extension inside the preset folder); an empty
        file changes nothing. */
    juce::Result saveAsChosen (const juce::File& file);
    /** Where saveAsChosen writes the chosen file. */
    static juce::File presetFileFor (const juce::File& chosen);
    /** Tells why the preset file was not written, through tellSaveFailed. */
    void tellFailedSave (const juce::File& file, const juce::Result& saved);
    void openPresetFolder();
    void openSavePanel();
    void openDeletePanel();
    void closeSavePopup();
    void closeDeletePopup();
    /** Deletion is offered while the current preset is a user preset. */
    void updateDeleteButton();

    //==============================================================================
    std::function<void()> onSnapshotButtonClicked = [] {};
    int nextItemId = 5;
    std::function<void()> onSaveOpened, onDeleteOpened, onSaveClosed, onDeleteClosed, onStateLoaded;
    /** Asks whether a preset may be replaced and answers through the callback (an OK/Cancel box). */
    std::function<void (const juce::String& question, std::function<void (bool)> answer)> askToReplace;
    /** Tells the user why a save failed (a warning box). */
    std::function<void (const juce::String& title, const juce::String& message)> tellSaveFailed;
    bool savePanelOpen = false;
    bool deletePanelOpen = false;
    bool ignoreNextListChange = false;
    bool showUndoRedo = false;
    PresetList presetList { "presets" };
    juce::Array<juce::PopupMenu> barCategoryMenus;
    std::unique_ptr<juce::FileChooser> saveFileChooser;
    juce::Component& hostComponent;
    StateAndPresetManager* presetManager = nullptr;

    SvgButton previousPresetButton { "Previous Preset", "preset_arrow_icon_l" };
    SvgButton nextPresetButton { "Next Preset", "preset_arrow_icon_r" };
    ExpandedButtonOverlay previousPresetOverlay { previousPresetButton };
    ExpandedButtonOverlay nextPresetOverlay { nextPresetButton };
    PresetManagerPopupWindowButton barSaveButton { "SAVE" };
    PresetManagerPopupWindowButton barDeleteButton { "DELETE" };
    SvgButton undoButton { "Undo", "undo_icon" };
    SvgButton redoButton { "Redo", "redo_icon" };
    SvgButtonWithBlinking snapshotAButton { "Snapshot A", "a_button" };
    SvgButtonWithBlinking snapshotBButton { "Snapshot B", "b_button" };
    SvgButton copyAToBButton { "AB Copy", "copy_button" };
    SvgButton copyBToAButton { "BA Copy", "copy_button2" };

    juce::Component::SafePointer<SaveComponent> savePanel;
    juce::Component::SafePointer<DeleteComponent> deletePanel;

    PresetManagerDropdownButton defaultPresetItem { "Default Preset Button" };
    PresetManagerDropdownButton resetAllItem { "Reset All Button" };
    PresetManagerDropdownButton saveAsItem { "Save As Button", "Save As..." };
    PresetManagerDropdownButton openFolderItem { "Open Folder Button", "Open Preset Folder" };
    juce::String menuSeparatorText { "---" };

    /** Opens the preset folder without a shell; tests replace its starter. */
    kx::ExternalLauncher folderLauncher;

private:
    void selectWithNotification (int id);
    JUCE_DECLARE_NON_COPYABLE (PresetManagerComponent)
};

/** The save panel: a name, SAVE and CANCEL. A name that is taken asks before replacing it; a
    failed write says so and keeps the panel open. */
class PresetManagerComponent::SaveComponent : public PresetPopupWindow
{
public:
    explicit SaveComponent (PresetManagerComponent* owner);
    ~SaveComponent() override;

    void resized() override;
    void save();
    void cancel();

    juce::Component::SafePointer<PresetManagerComponent> panelOwner;
    OpalineCentredLabel panelTitle { "Save preset title", "Save preset" };
    PresetTextEditor presetNameEditor { false };
    PresetManagerPopupWindowButton panelConfirmButton { "SAVE", juce::Colours::white };
    PresetManagerPopupWindowButton panelCancelButton { "CANCEL" };
    /** The name the user was asked about; a second SAVE with it replaces the preset. */
    juce::String confirmedReplaceName;

private:
    void showMessage (const juce::String& message);
};

/** The delete confirmation for the current user preset. A failed delete says so. */
class PresetManagerComponent::DeleteComponent : public PresetPopupWindow
{
public:
    explicit DeleteComponent (PresetManagerComponent* owner);
    ~DeleteComponent() override;

    void resized() override;
    void confirmDelete();
    void cancel();

    juce::Component::SafePointer<PresetManagerComponent> panelOwner;
    OpalineCentredLabel panelTitle { "Delete preset title", "ARE YOU SURE?" };
    PresetManagerPopupWindowButton panelConfirmButton { "DELETE", juce::Colours::crimson };
    PresetManagerPopupWindowButton panelCancelButton { "CANCEL" };
};
