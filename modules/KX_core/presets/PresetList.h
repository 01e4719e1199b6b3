#pragma once

#include "KX_core/widgets/FloatPrecisionComponents.h"

#include <functional>

class OpalineLabel;

/** The combo box in the middle of the preset bar. Its menu is the preset browser, filled by the
    bar; the arrow keys ask for the previous (up, left) or next (down, right) preset instead of
    stepping through the combo box's items. */
class PresetList : public FloatPrecisionComboBox
{
public:
    explicit PresetList (juce::String name);

    void mouseEnter (const juce::MouseEvent& e) override { juce::Component::mouseEnter (e); }
    void mouseExit (const juce::MouseEvent& e) override { juce::Component::mouseExit (e); }
    bool keyPressed (const juce::KeyPress& key) override;

    /** A component as a root entry of the menu; text is what the box shows once it is chosen. */
    void addButton (int itemId, juce::Component& component, const juce::String& text);
    void addItemListForCategory (juce::String category, juce::StringArray names, int firstId);
    void addCategory (juce::String name, juce::PopupMenu& menu);
    /** The user-preset sub-menu (default title "My Presets_category"); without names it holds the
        disabled entry "No user presets yet" (id -1). */
    void addUserPresets (juce::StringArray names, int firstId, juce::String category);
    void resetCategories() { presetListCategories.clear(); }
    void attachTooltipLabel (OpalineLabel* label, int index)
    {
        tooltipLabel = label;
        tooltipLabelIndex = index;
    }

    static constexpr int noUserPresetsId = -1;

    std::function<void()> onLeftKeyPress = [] {};
    std::function<void()> onRightKeyPress = [] {};
    OpalineLabel* tooltipLabel = nullptr;
    int tooltipLabelIndex = 0;
    juce::Array<juce::PopupMenu> presetListCategories;
    juce::PopupMenu userPresetsMenu;
};
