// The preset bar's menu: building it, ticking the current preset, stepping and loading.

#include "KX_core/presets/PresetManagerComponent.h"

// An entry without a sub-menu answers by its own id; a title answers true when something below it
// matched. Only the ticks below item are written here, so the caller must store the result in the
// tick of item itself.
bool TickSelectedItemPath (int id, juce::PopupMenu::Item* item)
{
    if (item->subMenu == nullptr)
        return item->itemID == id;

    bool leadsToIt = false;

    // The loop does not stop at the first match: the remaining children must still be visited to
    // lose ticks from an earlier selection. The iterator is not recursive because the function
    // descends by itself.
    for (juce::PopupMenu::MenuItemIterator iterator (*item->subMenu, false); iterator.next();)
    {
        auto& child = iterator.getItem();
        child.isTicked = TickSelectedItemPath (id, &child);
        leadsToIt = leadsToIt || child.isTicked;
    }

    return leadsToIt;
}

// Rebuilds the whole menu from the manager's lists, then shows the current preset without
// notifying, so a rebuild never loads anything by itself.
void PresetManagerComponent::presetsAvailableChanged (bool afterSave)
{
    auto& manager = *presetManager;

    presetList.clear (juce::dontSendNotification);
    presetList.addButton (defaultPresetId, defaultPresetItem, manager.defaultPresetName);
    presetList.addButton (resetAllId, resetAllItem, manager.resetPresetName);
    presetList.addSectionHeading (menuSeparatorText);

    resetCategories();
    // User presets must come before the stock ones: this call restarts nextItemId at 3 and leaves
    // it on the first free id, from which addStockPresets can go on.
    addUserPresetsInFolders (StateAndPresetManager::getUserPresetFolderNames(), StateAndPresetManager::getUserPresetsInFoldersList(),
                             manager.getPresetList());
    addStockPresets();

    presetList.addSectionHeading (menuSeparatorText);
    presetList.addButton (saveAsId, saveAsItem, "Save As");
    presetList.addButton (openFolderId, openFolderItem, "Open Folder");

    if (afterSave)
        ignoreNextListChange = true;

    const auto name = manager.getCurrentPresetName();
    // Counts the entries that carry the current name. If a user preset with id 3 and a stock
    // preset with id 9 are both called "Lead", the text cannot tell them apart, so two matches
    // make the code select by id. A single match, or id 1 or 2, goes by text.
    int matches = 0;

    if (manager.currentPresetId >= 0)
        for (juce::PopupMenu::MenuItemIterator iterator (*presetList.getRootMenu(), true); iterator.next();)
            if (iterator.getItem().itemID != 0 && iterator.getItem().text == name)
                ++matches;

    if (name == manager.defaultPresetName || name == manager.resetPresetName)
        ++matches;

    if (matches >= 2 && manager.currentPresetId >= firstUserPresetId)
    {
        presetList.setSelectedId (manager.currentPresetId, juce::dontSendNotification);
    }
    else
    {
        presetList.setText (manager.getDisplayPresetName(), juce::dontSendNotification);
        updatePresetMenuHighlighting();
    }

    if (afterSave)
        updatePresetMenuHighlighting();

    // Cleared even when no change was reported, or the flag would swallow the user's next choice.
    ignoreNextListChange = false;
}

// Ids follow the order of display: folder by folder, then the presets outside folders. With one
// folder holding x and y and a full list of x, y and z, they get 3, 4 and 5, and nextItemId ends
// at 6. Without folders the ids follow the full list.
void PresetManagerComponent::addUserPresetsInFolders (juce::StringArray folders, juce::Array<juce::StringArray> presetsByFolder,
                                                      juce::StringArray allUserPresets)
{
    nextItemId = firstUserPresetId;

    if (allUserPresets.isEmpty() || folders.isEmpty())
    {
        presetList.addUserPresets (allUserPresets, firstUserPresetId, {});
        nextItemId += allUserPresets.size();
        return;
    }

    juce::PopupMenu menu;
    juce::StringArray inFolders;

    for (int i = 0; i < folders.size(); ++i)
    {
        juce::PopupMenu folderMenu;

        // A folder with no matching list still gets its sub-menu, which is then empty.
        if (i < presetsByFolder.size())
        {
            for (const auto& name : presetsByFolder.getReference (i))
            {
                folderMenu.addItem (nextItemId++, name, true, false);
                inFolders.add (name);
            }
        }

        menu.addSubMenu (folders[i] + "_category", folderMenu, true);
    }

    for (const auto& name : allUserPresets)
        if (! inFolders.contains (name))
            menu.addItem (nextItemId++, name, true, false);

    presetList.addCategory ("My Presets_category", menu);
}

// The flat variant, with ids in the order of names: five names take 3 to 7 and nextItemId becomes
// 8.
void PresetManagerComponent::addUserPresets (juce::StringArray names)
{
    nextItemId = firstUserPresetId;
    presetList.addUserPresets (names, firstUserPresetId, {});
    nextItemId += names.size();
}

void PresetManagerComponent::addStockPresetsToMenu (juce::StringRef category, juce::StringArray& names, int& nextId)
{
    presetList.addItemListForCategory (juce::String (category) + "_category", names, nextId);
    // Moves the caller's counter past this category so that the next one does not reuse its ids.
    nextId += names.size();
}

void PresetManagerComponent::addSubCategory (juce::PopupMenu& menu, juce::String title, juce::StringArray& names, int& nextId)
{
    juce::PopupMenu subMenu;

    for (const auto& name : names)
        subMenu.addItem (nextId++, name, true, false);

    menu.addSubMenu (title, subMenu, true);
}

void PresetManagerComponent::updatePresetMenuHighlighting()
{
    const auto id = presetList.getSelectedId();

    // Every tick is rewritten from the selected id. A command's id is negative, and while one is
    // selected the earlier ticks stay.
    if (id >= 0)
        for (juce::PopupMenu::MenuItemIterator iterator (*presetList.getRootMenu(), false); iterator.next();)
            iterator.getItem().isTicked = TickSelectedItemPath (id, &iterator.getItem());

    updateDeleteButton();
}

void PresetManagerComponent::selectWithNotification (int id)
{
    // Asynchronous, so the change is reported, and the preset loaded, only after the caller has
    // returned.
    presetList.setSelectedId (id, juce::sendNotificationAsync);
}

void PresetManagerComponent::switchPreset (bool next)
{
    auto& manager = *presetManager;
    const auto userCount = manager.getPresetList().size();
    // Takes off the two commands at the end, and the placeholder when there are no user presets:
    // 11 items give 9 with user presets and 8 without. It is never below 2, as the default and the
    // reset always exist.
    const auto maxId = juce::jmax (resetAllId, presetList.getNumItems() - 2 - (userCount == 0 ? 1 : 0));
    const auto selected = presetList.getSelectedId();

    // Lands on a preset id: 1 runs the default preset, 2 the reset, others load through the list.
    auto go = [this, maxId] (int target)
    {
        // With nothing beyond the default and the reset, maxId is 2 and a target of 3 becomes the
        // reset.
        target = juce::jlimit (defaultPresetId, maxId, target);

        if (target == resetAllId)
            resetAll();
        else if (target == defaultPresetId)
            setDefaultPreset();
        else
            selectWithNotification (target);
    };

    if (selected != 0)
    {
        int candidate;

        // Steps in a ring. With maxId 9, next goes from 8 to 9 and from 9 to 1, and previous from
        // 3 to 2 and from 1 to 9. A selected command counts as outside the ring: next gives 1,
        // previous gives 9.
        if (next)
            candidate = selected >= maxId || selected < defaultPresetId ? defaultPresetId : selected + 1;
        else
            candidate = selected >= 2 ? selected - 1 : maxId;

        go (candidate);
        return;
    }

    // Only text is shown (a modified preset, "name*"): step from the preset it names, no wrap.
    auto text = presetList.getText();

    // Cuts at the last star, so "A*B*" becomes "A*B".
    if (text.containsChar ('*'))
        text = text.upToLastOccurrenceOf ("*", false, true);

    if (text.equalsIgnoreCase (manager.defaultPresetName))
    {
        next ? resetAll() : go (maxId);
    }
    else if (text.equalsIgnoreCase (manager.resetPresetName))
    {
        next ? go (firstUserPresetId) : setDefaultPreset();
    }
    else
    {
        const auto current = manager.currentPresetId;

        // An id below 1 gives nothing to step from, so next starts at the default and previous at
        // the last preset. Otherwise the clamp in go holds the upper end: next from 9 selects 9
        // again when maxId is 9.
        if (current < defaultPresetId)
            go (next ? defaultPresetId : maxId);
        else
            go (current + (next ? 1 : -1));
    }
}

// Loads through the manager directly and sets the list's text silently, so presetListChanged does
// not load a second time. The text is read after the load to show the resulting name.
void PresetManagerComponent::setDefaultPreset()
{
    presetManager->currentPresetId = defaultPresetId;
    presetManager->loadDefaultPreset();
    presetList.hidePopup();
    presetList.setText (presetManager->getDisplayPresetName(), juce::dontSendNotification);
    updatePresetMenuHighlighting();
    updatePresetMenuHighlighting();
}

// Works like setDefaultPreset, with id 2 and the zero preset.
void PresetManagerComponent::resetAll()
{
    presetManager->currentPresetId = resetAllId;
    presetManager->loadZeroPreset();
    presetList.hidePopup();
    presetList.setText (presetManager->getDisplayPresetName(), juce::dontSendNotification);
    updatePresetMenuHighlighting();
    updatePresetMenuHighlighting();
}

void PresetManagerComponent::updatePresetName()
{
    presetList.setText (presetManager->getDisplayPresetName(), juce::dontSendNotification);
    updatePresetMenuHighlighting();
}

void PresetManagerComponent::modifiedCurrentPreset()
{
    juce::Component::SafePointer<PresetManagerComponent> safeThis (this);

    // The bar may be gone when the message arrives, hence the SafePointer. The name is read on
    // arrival, so several queued calls all show the latest state.
    juce::MessageManager::callAsync ([safeThis]
    {
        if (safeThis == nullptr)
            return;

        safeThis->presetList.setText (safeThis->presetManager->getDisplayPresetName(), juce::dontSendNotification);
        safeThis->updatePresetMenuHighlighting();
        safeThis->updateUndoRedo();
    });
}

void PresetManagerComponent::presetListChanged()
{
    // The flag is used up by this one change, even if the change is then dropped for another
    // reason.
    const bool ignoreThisChange = std::exchange (ignoreNextListChange, false);
    const auto id = presetList.getSelectedId();

    // Id 0 means the list shows only text, such as "Lead*", with no entry selected.
    if (id == 0)
        return;

    auto& manager = *presetManager;

    // Only preset ids load; the menu's commands and the placeholder never do.
    if (manager.restoringState || manager.loadingPreset || ignoreThisChange || manager.switchingSnapshot || id < defaultPresetId)
        return;

    manager.startLoadPresetAction (id, presetList.getText());
    updateUndoRedo();
    updatePresetMenuHighlighting();
}
