/*
 * Runs the preset bar: it turns clicks, keys and menu choices into calls on the
 * StateAndPresetManager, then brings the buttons and the shown name back in line. The manager
 * holds the real state (current snapshot, modified marks, undo history) and must outlive the bar,
 * whose destructor still uses it. The save and delete panels are created on opening, placed by
 * resized() and deleted on closing or with the bar. A save through the file dialog goes from the
 * chosen file, past a possible question about replacing, to saveAsChosen.
 */
#include "KX_core/presets/PresetManagerComponent.h"

PresetManagerComponent::PresetManagerComponent (juce::Component& host, StateAndPresetManager* manager, bool showUndoAndRedo)
    : showUndoRedo (showUndoAndRedo), hostComponent (host), presetManager (manager)
{
    jassert (presetManager != nullptr);
    folderLauncher.onFailure = [] (const juce::String& target) { kx::ExternalLauncher::showCannotOpenMessage (target); };
    askToReplace = [this] (const juce::String& question, std::function<void (bool)> answer)
    {
        // JUCE passes 0 for Cancel, so a non-zero button means Replace. The answer arrives later,
        // after this call has returned.
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Replace preset?", question, "Replace", "Cancel", this,
                                            juce::ModalCallbackFunction::create ([answer] (int button) { answer (button != 0); }));
    };
    tellSaveFailed = [] (const juce::String& title, const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
    };
    addAllComponents();

    barDeleteButton.setEnabled (false);
    undoButton.setEnabled (false);
    redoButton.setEnabled (false);
    // The arrow's direction is read from A's toggle state, so the A and B buttons are set first.
    setABButtonInitialState (presetManager, snapshotAButton, snapshotBButton);
    setabArrowDirection();

    setButtonLamdas();
}

PresetManagerComponent::~PresetManagerComponent()
{
    // The panels were made with new and are held by SafePointer, which does not delete them but
    // turns null if something else did.
    if (auto* panel = savePanel.getComponent())
        delete panel;

    if (auto* panel = deletePanel.getComponent())
        delete panel;

    // The manager lives on, so its ways back to this bar are cut: the pointer, unless it names
    // another bar by now, and refreshSnapshotButtons, whose lambda captured this.
    const juce::ScopedLock lock (presetManager->presetListLock);

    if (presetManager->presetManagerComponent == this)
        presetManager->presetManagerComponent = nullptr;

    presetManager->refreshSnapshotButtons = [] {};
}

void PresetManagerComponent::addAllComponents()
{
    for (auto* child : std::initializer_list<juce::Component*> { &presetList, &barSaveButton, &barDeleteButton, &previousPresetButton,
                                                                 &nextPresetButton, &previousPresetOverlay, &nextPresetOverlay })
        addAndMakeVisible (child);

    if (showUndoRedo)
    {
        addAndMakeVisible (undoButton);
        addAndMakeVisible (redoButton);
    }

    addAndMakeVisible (snapshotAButton);
    addAndMakeVisible (copyAToBButton);
    // Starts hidden; setabArrowDirection shows one of the two copy arrows, which nearly share a
    // place.
    addChildComponent (copyBToAButton);
    addAndMakeVisible (snapshotBButton);

    snapshotAButton.setRadioGroupId (snapshotRadioGroup);
    snapshotBButton.setRadioGroupId (snapshotRadioGroup);

    defaultPresetItem.setTxt (presetManager->defaultPresetName);
    resetAllItem.setTxt (presetManager->resetPresetName);
}

void PresetManagerComponent::setButtonLamdas()
{
    barSaveButton.onClick = [this] { openSavePanel(); };
    barDeleteButton.onClick = [this] { openDeletePanel(); };

    if (showUndoRedo)
    {
        undoButton.onClick = [this] { undoOrRedo (true); };
        redoButton.onClick = [this] { undoOrRedo (false); };
    }

    // The undo and redo buttons are pictures of actions, not switches.
    undoButton.setClickingTogglesState (false);
    redoButton.setClickingTogglesState (false);
    previousPresetButton.setClickingTogglesState (false);
    nextPresetButton.setClickingTogglesState (false);
    copyAToBButton.setClickingTogglesState (false);
    copyBToAButton.setClickingTogglesState (false);

    snapshotAButton.setToggleState (true, juce::dontSendNotification);
    snapshotAButton.setClickingTogglesState (true);
    snapshotBButton.setClickingTogglesState (true);
    setABButtonInitialState (presetManager, snapshotAButton, snapshotBButton);

    // B needs no handler of its own. The two share a radio group, so a click on B turns A off with
    // a notification, and JUCE runs A's onClick for that as well; abButtonClicked then finds A off
    // and goes to B.
    snapshotAButton.onClick = [this] { abButtonClicked(); };
    copyAToBButton.onClick = [this] { abArrowButtonClicked(); };
    copyBToAButton.onClick = [this] { abArrowButtonClicked(); };
    previousPresetButton.onClick = [this] { switchPreset (false); };
    nextPresetButton.onClick = [this] { switchPreset (true); };
    presetList.onLeftKeyPress = [this] { switchPreset (false); };
    presetList.onRightKeyPress = [this] { switchPreset (true); };
    defaultPresetItem.onClick = [this] { setDefaultPreset(); };
    resetAllItem.onClick = [this] { resetAll(); };
    saveAsItem.onClick = [this]
    {
        presetList.hidePopup();
        openSavePresetBrowser();
    };
    openFolderItem.onClick = [this] { openPresetFolder(); };
    presetList.onChange = [this] { presetListChanged(); };

    // The toggle states are set without notification: a notified change of A would run its onClick
    // and switch the snapshot again.
    presetManager->refreshSnapshotButtons = [this]
    {
        const bool aIsCurrent = presetManager->currentSnapshotIsA;
        (aIsCurrent ? snapshotAButton : snapshotBButton).setToggleState (true, juce::dontSendNotification);
        (aIsCurrent ? snapshotBButton : snapshotAButton).setToggleState (false, juce::dontSendNotification);
        setabArrowDirection();
    };
}

//==============================================================================
void PresetManagerComponent::resized()
{
    const auto area = localFloatBounds.isEmpty() ? getLocalBounds().toFloat() : localFloatBounds;
    const auto X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const auto cx = X + W / 2.0f, cy = Y + H / 2.0f;

    // Sizes follow the bar's height, not its width. For H = 50 the list is 40 high and about 389
    // wide; the arrows are centred about 175 either side of the middle, which puts them inside the
    // list's ends.
    const auto L = 0.8f * H;
    const auto Lw = 9.736842f * L;
    presetList.setBoundsFloat (cx - Lw / 2.0f, cy - L / 2.0f, Lw, L);

    const auto arrowH = 0.4f * L, arrowW = 0.45f * arrowH;
    previousPresetButton.setBoundsFloat (cx - 0.45f * Lw - arrowW / 2.0f, cy - arrowH / 2.0f, arrowW, arrowH);
    nextPresetButton.setBoundsFloat (cx + 0.45f * Lw - arrowW / 2.0f, cy - arrowH / 2.0f, arrowW, arrowH);
    previousPresetOverlay.setBounds (previousPresetButton.getBounds().expanded (10));
    nextPresetOverlay.setBounds (nextPresetButton.getBounds().expanded (10));

    // Snapshot group, from the left edge: A, a copy arrow, B. With H = 50, s is 16.4: A and B are
    // 24.6 wide, P is the middle of the space between them, and 0.15 s (about 2.5) separates
    // copyAToBButton from either.
    const auto J = 1.1052631f * 0.4f * H;
    const auto s = 0.41f * L;
    const auto aCentreX = X + 0.1f * H + J / 2.0f;
    snapshotAButton.setBoundsFloat (aCentreX - 0.75f * s, cy - s / 2.0f, 1.5f * s, s);
    const auto P = aCentreX + 0.75f * s + 0.65f * s;
    copyAToBButton.setBoundsFloat (P - s / 2.0f, cy - s / 2.0f, s, s);
    copyBToAButton.setBoundsFloat (P - 0.05f * s - s / 2.0f, cy - s / 2.0f, s, s);
    snapshotBButton.setBoundsFloat (P + 0.65f * s, cy - s / 2.0f, 1.5f * s, s);

    const auto undoH = 0.4f * H;
    const auto redoCentreX = X + W - 0.1f * H - J / 2.0f;
    redoButton.setBoundsFloat (redoCentreX - J / 2.0f, cy - undoH / 2.0f, J, undoH);
    undoButton.setBoundsFloat (redoCentreX - 1.85f * J - J / 2.0f, cy - undoH / 2.0f, J, undoH);

    // The panels are placed in the host's coordinates and scaled by its height: a host 500 high
    // gives a save panel of 240 by 120 and a delete panel of 222 by 120.
    const auto hw = (float) hostComponent.getWidth(), hh = (float) hostComponent.getHeight();

    if (savePanelOpen && savePanel != nullptr)
    {
        if (getParentComponent() == &hostComponent && ! isVisible())
            setVisible (true);

        savePanel->setBoundsFloat ((hw - 0.48f * hh) / 2.0f, (hh - 0.32f * hh) / 2.0f, 0.48f * hh, 0.24f * hh);
    }

    if (deletePanelOpen && deletePanel != nullptr)
    {
        if (getParentComponent() == &hostComponent && ! isVisible())
            setVisible (true);

        const auto d = 0.24f * hh;
        deletePanel->setBoundsFloat ((hw - 1.85f * d) / 2.0f, (hh - d) / 2.0f, 1.85f * d, d);
    }
}

//==============================================================================
void PresetManagerComponent::abButtonClicked()
{
    abButtonClicked (presetManager, snapshotAButton, snapshotBButton, onSnapshotButtonClicked,
                     [this] { setabArrowDirection(); },
                     [this]
                     {
                         presetList.setText (presetManager->getDisplayPresetName(), juce::dontSendNotification);
                         updatePresetMenuHighlighting();
                         updatePresetMenuHighlighting();
                     });
}

void PresetManagerComponent::abButtonClicked (StateAndPresetManager* manager, juce::Button& a, juce::Button& b,
                                              std::function<void()> afterSwitch, std::function<void()> updateArrow,
                                              std::function<void()> updateName)
{
    // Stays true until the callbacks at the end have run, then gets its former value back.
    const juce::ScopedValueSetter<bool> switching (manager->switchingSnapshot, true);

    if (updateArrow)
        updateArrow();

    const bool aOn = a.getToggleState();
    const auto target = aOn ? StateAndPresetManager::snapshotA : StateAndPresetManager::snapshotB;
    manager->switchToSnapshot (target);
    manager->switchToSnapshotAdditional (target);

    // The current snapshot's button is disabled, so the next click can only go to the other one.
    a.setEnabled (! aOn);
    b.setEnabled (aOn);

    // The name is fetched after the switch, so that it belongs to the new snapshot.
    if (updateName)
        updateName();

    if (afterSwitch)
        afterSwitch();
}

void PresetManagerComponent::abArrowButtonClicked()
{
    abArrowButtonClicked (presetManager, snapshotAButton, snapshotBButton);
}

void PresetManagerComponent::abArrowButtonClicked (StateAndPresetManager* manager, juce::Button& a, juce::Button& b)
{
    const bool aOn = a.getToggleState();
    // The snapshot whose button is on is the source; the other button blinks, if it is of the
    // blinking kind. No toggle state is changed here, so the bar stays on the current snapshot.
    auto& other = aOn ? b : a;
    const auto source = aOn ? StateAndPresetManager::snapshotA : StateAndPresetManager::snapshotB;

    if (auto* blinking = dynamic_cast<SvgButtonWithBlinking*> (&other))
        blinking->startBlinking (4, 6);

    manager->duplicateSnapshot (source);
    manager->duplicateSnapshotAdditional (source);
}

void PresetManagerComponent::setabArrowDirection()
{
    const bool aOn = snapshotAButton.getToggleState();
    copyAToBButton.setVisible (aOn);
    copyBToAButton.setVisible (! aOn);
}

// Works without notifications, so no snapshot switch is started. The current button ends up on and
// disabled, the other off and enabled, just as abButtonClicked leaves them.
void PresetManagerComponent::setABButtonInitialState (StateAndPresetManager* manager, juce::Button& a, juce::Button& b)
{
    const bool aIsCurrent = manager->currentSnapshotIsA;
    a.setToggleState (aIsCurrent, juce::dontSendNotification);
    b.setToggleState (! aIsCurrent, juce::dontSendNotification);
    a.setEnabled (! aIsCurrent);
    b.setEnabled (aIsCurrent);
}

void PresetManagerComponent::setInitialButtonState()
{
    barDeleteButton.setEnabled (false);
    undoButton.setEnabled (false);
    redoButton.setEnabled (false);
    setABButtonInitialState (presetManager, snapshotAButton, snapshotBButton);
    setabArrowDirection();
}

void PresetManagerComponent::updateUndoRedo()
{
    undoButton.setEnabled (presetManager->undoManager.canUndo());
    redoButton.setEnabled (presetManager->undoManager.canRedo());
}

void PresetManagerComponent::undoOrRedo (bool undo)
{
    {
        // The inner braces matter: restoringState is back to its former value before the name and
        // the menu are refreshed below.
        const juce::ScopedValueSetter<bool> restoring (presetManager->restoringState, true);

        if (undo)
            presetManager->undoManager.undo();
        else
            presetManager->undoManager.redo();

        updateUndoRedo();
    }

    presetList.setText (presetManager->getDisplayPresetName(), juce::dontSendNotification);
    updatePresetMenuHighlighting();
}

//==============================================================================
void PresetManagerComponent::openSavePresetBrowser()
{
    auto name = presetManager->getCurrentPresetName();

    // The default and reset presets' names are not offered as file names; the dialog then starts
    // at "My Preset.xml".
    if (name == presetManager->defaultPresetName || name == presetManager->resetPresetName)
        name = "My Preset";

    // The dialog is answered after this method has returned, so the chooser is kept in a member:
    // destroying it would end the dialog. The bar may be gone by then, hence the SafePointer
    // below.
    saveFileChooser = std::make_unique<juce::FileChooser> ("Save Preset", StateAndPresetManager::presetDirectory.getChildFile (name + ".xml"),
                                                           "*.xml", true, false, this);

    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting;
    juce::Component::SafePointer<PresetManagerComponent> safeThis (this);

    saveFileChooser->launchAsync (flags, [safeThis] (const juce::FileChooser& chooser)
    {
        if (safeThis != nullptr)
            safeThis->saveChosenFileAskingAndTelling (chooser.getResult());
    });
}

// Uses the same folder test as saveAsChosen; the replace question and the failure message both
// take their file from here.
juce::File PresetManagerComponent::presetFileFor (const juce::File& chosen)
{
    return StateAndPresetManager::fileStoredFor (chosen, chosen.isAChildOf (StateAndPresetManager::presetDirectory));
}

void PresetManagerComponent::saveChosenFileAskingAndTelling (const juce::File& file)
{
    // JUCE gives an empty File when the dialog was cancelled.
    if (file == juce::File())
        return;

    juce::Component::SafePointer<PresetManagerComponent> safeThis (this);
    // Holds its own copy of the file and a SafePointer, because the answer may come after this
    // method has returned and even after the bar is gone.
    const auto save = [safeThis, file]
    {
        if (safeThis == nullptr)
            return;

        if (const auto saved = safeThis->saveAsChosen (file); saved.failed())
            safeThis->tellFailedSave (presetFileFor (file), saved);
    };

    // The dialog asked about the name as typed; the preset extension may name another file.
    const auto target = presetFileFor (file);

    // When the target is the chosen file itself, the dialog's own overwrite warning has covered
    // it, so no second question is asked.
    if (target != file && target.exists() && askToReplace != nullptr)
    {
        askToReplace ("A preset named \"" + target.getFileNameWithoutExtension() + "\" already exists. Replace it?",
                      [save] (bool replace)
                      {
                          if (replace)
                              save();
                      });
        return;
    }

    save();
}

void PresetManagerComponent::tellFailedSave (const juce::File& file, const juce::Result& saved)
{
    if (tellSaveFailed != nullptr)
        tellSaveFailed ("Preset not saved",
                        file.getFullPathName() + " could not be written: " + saved.getErrorMessage() + ". A preset that was there is unchanged.");
}

juce::Result PresetManagerComponent::saveAsChosen (const juce::File& file)
{
    if (file == juce::File())
        return juce::Result::fail ("No file chosen");

    auto& manager = *presetManager;
    const auto wasModified = manager.presetWasModified;
    const juce::ScopedValueSetter<bool> storing (manager.ignoreUndoManagerChanges, true);

    // A real folder relation, not a string prefix: "My Presets-x" is not inside "My Presets".
    const bool inFolder = file.isAChildOf (StateAndPresetManager::presetDirectory);

    // storePreset runs with the modified mark cleared, and the mark is then put back whatever the
    // result. It is cleared for good after a successful save inside the preset folder; an edited
    // preset saved elsewhere, or a failed save, keeps its mark.
    manager.presetWasModified = false;
    const auto result = manager.storePreset (file, inFolder);
    manager.presetWasModified = wasModified;

    if (result.wasOk() && inFolder)
    {
        manager.presetWasModified = false;
        manager.setCurrentSnapshotWasModified (false);
        presetsAvailableChanged (true);

        if (onSaveClosed)
            onSaveClosed();

        undoButton.setEnabled (false);
        redoButton.setEnabled (false);
    }

    return result;
}

void PresetManagerComponent::openPresetFolder()
{
    const auto folder = StateAndPresetManager::presetDirectory;

    folderLauncher.openDirectory (folder.getFullPathName());

    presetList.hidePopup();
}

void PresetManagerComponent::openSavePanel()
{
    auto* panel = new SaveComponent (this);
    // resized() places the panel when both savePanel and savePanelOpen are set, so they come
    // before the call at the end.
    savePanel = panel;
    savePanelOpen = true;

    if (onSaveOpened)
        onSaveOpened();

    resized();
}

void PresetManagerComponent::openDeletePanel()
{
    auto* panel = new DeleteComponent (this);
    // As with the save panel, pointer and flag must be set before resized() can place it.
    deletePanel = panel;
    deletePanelOpen = true;

    if (onDeleteOpened)
        onDeleteOpened();

    resized();
}

void PresetManagerComponent::closeSavePopup()
{
    // The flag goes down first, so that a resized() during the removal would skip the panel.
    // Without an open panel the rest has no effect.
    savePanelOpen = false;

    if (auto* panel = savePanel.getComponent())
    {
        hostComponent.removeChildComponent (panel);
        delete panel;
    }

    savePanel = nullptr;
}

void PresetManagerComponent::closeDeletePopup()
{
    deletePanelOpen = false;

    if (auto* panel = deletePanel.getComponent())
    {
        hostComponent.removeChildComponent (panel);
        delete panel;
    }

    deletePanel = nullptr;
}

void PresetManagerComponent::updateDeleteButton()
{
    // Deleting needs both a user preset's id and a file; an empty File from findPresetFile counts
    // as none, so a user preset whose file has gone leaves the button disabled.
    barDeleteButton.setEnabled (presetManager->isUserPresetId (presetManager->currentPresetId)
                                && presetManager->findPresetFile (presetManager->getCurrentPresetName()) != juce::File());
}
