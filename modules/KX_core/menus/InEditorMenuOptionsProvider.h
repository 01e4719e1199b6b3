#pragma once

#include "KX_core/menus/InEditorPopupMenu.h"

/** A look-and-feel that places a combo box's menu inside the editor (InEditorPopupMenu) gives
    its options through this; a combo box whose look-and-feel has none uses JUCE's menu. */
class InEditorMenuOptionsProvider
{
public:
    virtual ~InEditorMenuOptionsProvider() = default;
    virtual InEditorPopupMenu::Options getInEditorMenuOptions (juce::ComboBox& box, juce::Label& label) = 0;
    /** The component the menu is drawn in (the editor). */
    virtual juce::Component* getInEditorMenuParent (juce::ComboBox& box) = 0;
};
