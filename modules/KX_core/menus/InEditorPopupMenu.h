#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A pop-up menu drawn inside the editor instead of in a desktop window, built from a
    juce::PopupMenu and drawn by the look-and-feel's pop-up menu methods.

    Beyond juce::PopupMenu it can stay open when an item is chosen (autoHide off): the tick moves to
    the chosen item and the callback receives its id, so a user can try one file after another. A
    custom component that triggers its item (PopupMenu::CustomComponent's own item) always closes
    the menu, as in JUCE. Each panel can be framed by an image effect. Clicks outside the panels,
    and Escape, close the menu without choosing. */
class InEditorPopupMenu : public juce::Component
{
public:
    struct Options
    {
        juce::Rectangle<int> targetArea;   // in the parent's coordinates
        bool opensUpwards = false;          // bottom edge on targetArea's top instead of top edge on its bottom
        int standardItemHeight = 0;
        int minimumWidth = 0;
        bool autoHide = true;
        std::function<void (int)> onItemChosen; // the chosen item's id
        std::function<void()> onDismissed;      // after the menu closed, chosen or not
        juce::ImageEffectFilter* imageEffect = nullptr;
        juce::LookAndFeel* lookAndFeel = nullptr;   // the parent's when null
    };

    /** Builds the menu over the whole of parent and shows it. The look-and-feel is parent's. */
    InEditorPopupMenu (const juce::PopupMenu& menu, juce::Component& parent, Options options);
    ~InEditorPopupMenu() override;

    /** Chooses the item with this id as a click on it would. */
    void triggerItem (int itemId);
    /** Chooses the item of a custom component (its own trigger): chooses and closes. */
    void triggerCustomComponent (const juce::PopupMenu::CustomComponent& component);
    /** Closes without choosing. */
    void dismiss();

    bool isShowing() const noexcept { return showing; }
    /** Ids of the ticked items, in menu order (sub-menus included). */
    juce::Array<int> getTickedIds() const;
    /** The panels: 0 the main menu, 1 an open sub-menu. */
    int getNumPanels() const noexcept { return panels.size(); }
    juce::Component* getPanel (int index) const noexcept;
    /** Opens the sub-menu of the item at this index of the main menu, as hovering it does. */
    void openSubMenu (int itemIndex);

    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    /** A resized editor has moved the anchor: the menu closes rather than float in the wrong place. */
    void parentSizeChanged() override { dismiss(); }

    class Panel;

private:
    void choose (int itemId, bool closes);
    void openSubMenuOf (Panel& panel, int itemIndex);
    void placePanel (Panel& panel, juce::Rectangle<int> anchor, bool upwards, bool besideAnchor);

    juce::OwnedArray<Panel> panels;
    Options options;
    bool showing = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InEditorPopupMenu)
};
