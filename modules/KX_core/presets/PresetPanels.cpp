// The preset pop-up window and the bar's save and delete panels.

#include "KX_core/presets/PresetManagerComponent.h"

PresetPopupWindow::PresetPopupWindow() : popupQuitButton (std::make_unique<PresetManagerQuitButton>())
{
    addAndMakeVisible (*popupQuitButton);
    popupQuitButton->onClick = [this] { close(); };
}

PresetPopupWindow::~PresetPopupWindow() = default;

void PresetPopupWindow::paint (juce::Graphics& g)
{
    const auto area = localFloatBounds.isEmpty() ? getLocalBounds().toFloat() : localFloatBounds;
    g.setColour ((*popupColours)[0]);
    g.fillRoundedRectangle (area, 0.025f * juce::jmin (area.getWidth(), area.getHeight()));
}

void PresetPopupWindow::resized()
{
    placeComponents();
    placeVeil();

    // Sized from the parent so that the cross does not depend on the panel's own size: a parent
    // 600 high gives 24. Without a parent, 6% of the window's own height is used.
    const auto side = getParentComponent() != nullptr ? 0.04f * (float) getParentHeight() : 0.06f * localFloatBounds.getHeight();
    popupQuitButton->setBoundsFloat (localFloatBounds.getX() + 0.3f * side, localFloatBounds.getY() + 0.3f * side, side, side);
}

void PresetPopupWindow::open()
{
    setVisible (true);

    // Runs after the window has become visible, so the callback sees the new state. It may be left
    // unset.
    if (onWindowOpen)
        onWindowOpen();
}

void PresetPopupWindow::close()
{
    // Only hides the window; it stays a child of its parent and is not deleted.
    setVisible (false);

    if (onWindowClose)
        onWindowClose();
}

//==============================================================================
PresetManagerComponent::SaveComponent::SaveComponent (PresetManagerComponent* owner) : panelOwner (owner)
{
    jassert (owner != nullptr);

    presetNameEditor.onTextChange = [this]
    {
        // A changed name has not been confirmed for replacing.
        if (confirmedReplaceName.isNotEmpty())
        {
            confirmedReplaceName.clear();
            panelConfirmButton.setName ("SAVE");
            panelConfirmButton.repaint();
            showMessage ("Save preset");
        }
    };
    presetNameEditor.onReturnKey = [this] { save(); };
    // triggerClick posts the click, so cancel(), which deletes this panel, runs after the editor's
    // key handler has returned.
    presetNameEditor.onEscapeKey = [this] { panelCancelButton.triggerClick(); };
    panelConfirmButton.onClick = [this] { save(); };
    panelCancelButton.onClick = [this] { cancel(); };

    for (auto* child : std::initializer_list<juce::Component*> { &panelTitle, &presetNameEditor, &panelConfirmButton, &panelCancelButton })
        addAndMakeVisible (child);

    // The panel must be in the host before the editor asks for keyboard focus, which JUCE gives
    // only to a component that is showing.
    owner->hostComponent.addAndMakeVisible (this);
    owner->resized();

    auto proposal = owner->presetList.getText();

    // A modified preset is shown with a star at the end, so "Lead*" is proposed as "Lead".
    if (owner->presetManager->presetWasModified)
        proposal = proposal.dropLastCharacters (1);

    presetNameEditor.setText (proposal, true);
    presetNameEditor.grabKeyboardFocus();
    presetNameEditor.selectAll();
}

PresetManagerComponent::SaveComponent::~SaveComponent() = default;

void PresetManagerComponent::SaveComponent::showMessage (const juce::String& message)
{
    panelTitle.setText (message, juce::dontSendNotification);
}

// A free name is written at once. A taken one needs two calls: the first stores it in
// confirmedReplaceName and turns the button into REPLACE, the second, by button or Return, goes on
// with the same name. Success ends in delete this, after which no member may be touched.
void PresetManagerComponent::SaveComponent::save()
{
    const auto name = presetNameEditor.getText();

    if (name.isEmpty())
        return;

    auto* owner = panelOwner.getComponent();

    // Without the bar there is no manager to save through, so the panel just removes itself.
    if (owner == nullptr)
    {
        delete this;
        return;
    }

    auto& manager = *owner->presetManager;

    if (auto check = StateAndPresetManager::checkPresetName (name); check.failed())
    {
        showMessage ("Invalid preset name");
        return;
    }

    const bool taken = manager.findPresetFile (name) != juce::File() || StateAndPresetManager::presetFileFor (name).existsAsFile();

    // Comparing names, not a plain flag, ties the consent to one preset: agreeing to replace
    // "Lead" does not cover "Lead 2".
    if (taken && confirmedReplaceName != name)
    {
        confirmedReplaceName = name;
        panelConfirmButton.setName ("REPLACE");
        panelConfirmButton.repaint();
        showMessage ("Replace existing preset?");
        return;
    }

    // Covers both the store and the load below and is undone on every way out. It refers to the
    // manager, not to the panel, so it can still restore the value after delete this.
    const juce::ScopedValueSetter<bool> storing (manager.ignoreUndoManagerChanges, true);
    // Cleared before storing and put back on failure, so a preset that was not saved still counts
    // as modified.
    const auto wasModified = manager.presetWasModified;
    manager.presetWasModified = false;

    if (const auto stored = manager.storePreset (name, false); stored.failed())
    {
        // The old file stays as it was; the panel stays open and says so, and why.
        manager.presetWasModified = wasModified;
        showMessage ("Could not save preset");
        // Names the file the manager knows for this preset, or else the one a new preset would
        // get.
        const auto found = manager.findPresetFile (name);
        owner->tellFailedSave (found != juce::File() ? found : StateAndPresetManager::presetFileFor (name), stored);
        return;
    }

    // The stored preset is loaded first to become the current one, because rebuilding the list
    // reads the current name from the manager.
    manager.loadExternalPreset (name);
    owner->presetsAvailableChanged (false);
    owner->hostComponent.removeChildComponent (this);
    // Cleared before the callback, so onSaveClosed already finds the panel closed.
    owner->savePanelOpen = false;

    if (owner->onSaveClosed)
        owner->onSaveClosed();

    owner->undoButton.setEnabled (false);
    owner->redoButton.setEnabled (false);
    delete this;
}

// Nothing is written. The panel deletes itself even when the bar is already gone.
void PresetManagerComponent::SaveComponent::cancel()
{
    if (auto* owner = panelOwner.getComponent())
    {
        owner->hostComponent.removeChildComponent (this);
        owner->savePanelOpen = false;

        if (owner->onSaveClosed)
            owner->onSaveClosed();
    }

    delete this;
}

void PresetManagerComponent::SaveComponent::resized()
{
    const auto area = localFloatBounds.isEmpty() ? getLocalBounds().toFloat() : localFloatBounds;
    const auto X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const auto cx = X + W / 2.0f;

    const auto e = 0.13f * H;
    panelTitle.setFont ((*popupFonts)[1].withHeight (e));
    panelTitle.setBoundsFloat (cx - 3.5f * e, Y + 0.28f * H - e / 2.0f, 7.0f * e, e);

    // Sizes follow the height, button centres the width. At 200 by 100, k is 12 and the buttons
    // are 75.84 wide, spanning 22.08 to 97.92 and 102.08 to 177.92. They stay apart while the
    // panel is wider than about 1.9 times its height.
    const auto k = 0.12f * H;
    presetNameEditor.applyFontToAllText ((*popupFonts)[0].withHeight (0.8f * k));
    presetNameEditor.setBoundsFloat (cx - 6.5f * k, Y + 0.57f * H - k / 2.0f, 13.0f * k, k);

    const auto bw = 6.32f * k;
    panelConfirmButton.setBoundsFloat (X + 0.3f * W - bw / 2.0f, Y + 0.81f * H - k / 2.0f, bw, k);
    panelCancelButton.setBoundsFloat (X + 0.7f * W - bw / 2.0f, Y + 0.81f * H - k / 2.0f, bw, k);
}

//==============================================================================
PresetManagerComponent::DeleteComponent::DeleteComponent (PresetManagerComponent* owner) : panelOwner (owner)
{
    jassert (owner != nullptr);

    panelConfirmButton.onClick = [this] { confirmDelete(); };
    panelCancelButton.onClick = [this] { cancel(); };

    for (auto* child : std::initializer_list<juce::Component*> { &panelTitle, &panelConfirmButton, &panelCancelButton })
        addAndMakeVisible (child);

    owner->hostComponent.addAndMakeVisible (this);
    owner->resized();
}

PresetManagerComponent::DeleteComponent::~DeleteComponent() = default;

// Deletes whichever preset is current at the moment of the click. On failure the title says so and
// the panel stays open, so the user can try again or cancel.
void PresetManagerComponent::DeleteComponent::confirmDelete()
{
    if (auto* owner = panelOwner.getComponent())
    {
        auto& manager = *owner->presetManager;

        if (manager.deleteUserPreset (manager.getCurrentPresetName()).failed())
        {
            panelTitle.setText ("COULD NOT DELETE", juce::dontSendNotification);
            return;
        }

        // Rebuilt only after the delete has succeeded, so the removed preset drops out of the
        // menu.
        owner->presetsAvailableChanged (false);
        owner->hostComponent.removeChildComponent (this);
        owner->deletePanelOpen = false;

        if (owner->onDeleteClosed)
            owner->onDeleteClosed();

        owner->undoButton.setEnabled (false);
        owner->redoButton.setEnabled (false);
    }

    delete this;
}

// Leaves the preset alone and closes in the same order as the save panel: out of the host, flag,
// callback, then delete.
void PresetManagerComponent::DeleteComponent::cancel()
{
    if (auto* owner = panelOwner.getComponent())
    {
        owner->hostComponent.removeChildComponent (this);
        owner->deletePanelOpen = false;

        if (owner->onDeleteClosed)
            owner->onDeleteClosed();
    }

    delete this;
}

void PresetManagerComponent::DeleteComponent::resized()
{
    const auto area = localFloatBounds.isEmpty() ? getLocalBounds().toFloat() : localFloatBounds;
    const auto X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const auto cx = X + W / 2.0f;

    const auto e = 0.22f * H;
    panelTitle.setFont ((*popupFonts)[1].withHeight (e));
    panelTitle.setBoundsFloat (cx - 3.5f * e, Y + 0.25f * H - e / 2.0f, 7.0f * e, e);

    // The same scheme with larger parts: at 200 by 100 the buttons are 59.5 wide, from 36.25 to
    // 95.75 and from 104.25 to 163.75. They meet when the width falls to 1.75 times the height.
    const auto k = 0.17f * H;
    panelConfirmButton.setBoundsFloat (X + 0.33f * W - 1.75f * k, Y + 0.7f * H - k / 2.0f, 3.5f * k, k);
    panelCancelButton.setBoundsFloat (X + 0.67f * W - 1.75f * k, Y + 0.7f * H - k / 2.0f, 3.5f * k, k);
}
