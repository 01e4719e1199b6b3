/*
 * Fills the preset browser's menu and turns arrow keys into requests for the neighbouring preset.
 * The caller hands out the item ids: a list of names takes a run of them from firstId, so runs
 * that share the root menu must not overlap.
 */
#include "KX_core/presets/PresetList.h"

#include "KX_core/presets/PresetManagerControls.h"

PresetList::PresetList (juce::String name)
{
    setName (name);
    setJustificationType (juce::Justification::centred);
    setTextWhenNoChoicesAvailable ("No Presets");
    setTextWhenNothingSelected ("DEFAULT");
}

bool PresetList::keyPressed (const juce::KeyPress& key)
{
    // The key counts as used even without a callback, so the combo box does not step its own
    // items.
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::leftKey)
    {
        if (onLeftKeyPress)
            onLeftKeyPress();
        return true;
    }

    if (key == juce::KeyPress::downKey || key == juce::KeyPress::rightKey)
    {
        if (onRightKeyPress)
            onRightKeyPress();
        return true;
    }

    if (key == juce::KeyPress::returnKey)
        return juce::ComboBox::keyPressed (key);

    return false;
}

void PresetList::addButton (int itemId, juce::Component& component, const juce::String& text)
{
    getRootMenu()->addCustomItem (itemId, std::make_unique<KX_Core::PresetButtonComponentWrapper> (component, this), nullptr, text);
}

void PresetList::addItemListForCategory (juce::String category, juce::StringArray names, int firstId)
{
    juce::PopupMenu menu;

    // With firstId 100, three names get the ids 100, 101 and 102.
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (firstId + i, names[i], true, false);

    getRootMenu()->addSubMenu (category, menu, true);
}

void PresetList::addCategory (juce::String name, juce::PopupMenu& menu)
{
    getRootMenu()->addSubMenu (name, menu, true);
}

void PresetList::addUserPresets (juce::StringArray names, int firstId, juce::String category)
{
    if (category.isEmpty())
        category = "My Presets_category";

    // The menu is a member that outlives the call, so a refill without clearing would list the old
    // names again.
    userPresetsMenu.clear();

    if (names.isEmpty())
        userPresetsMenu.addItem (noUserPresetsId, "No user presets yet", false, false);
    else
        for (int i = 0; i < names.size(); ++i)
            userPresetsMenu.addItem (firstId + i, names[i], true, false);

    getRootMenu()->addSubMenu (category, userPresetsMenu, true);
}
