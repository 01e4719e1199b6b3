/*
 * Shows a juce::PopupMenu as child panels of one transparent component that covers the parent. The
 * main panel is built in the constructor; hovering, clicking or openSubMenu() adds a second panel
 * for a sub-menu. Clicks on plain items and triggers of custom components both end in choose(),
 * which either dismisses the menu or moves the ticks, and then calls back. A new panel must be
 * added to the menu first, then laid out, then placed, since each step uses the result of the one
 * before.
 */
#include "KX_core/menus/InEditorPopupMenu.h"

//==============================================================================
/** One column of items (the main menu or an open sub-menu). */
class InEditorPopupMenu::Panel : public juce::Component
{
public:
    // The item is a copy, so ticks changed here do not touch the caller's menu. The area is in
    // panel coordinates and stays empty until layOut().
    struct Row
    {
        juce::PopupMenu::Item item;
        juce::Rectangle<int> area;
    };

    Panel (InEditorPopupMenu& ownerMenu, const juce::PopupMenu& menu, const Options& options) : owner (ownerMenu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            rows.push_back ({ it.getItem(), {} });

        // JUCE does not take ownership of the effect, so it has to outlive the panel.
        if (options.imageEffect != nullptr)
            setComponentEffect (options.imageEffect);
    }

    ~Panel() override
    {
        // Custom components are reference counted and may be held elsewhere too, so they are taken
        // out of the panel before the rows drop their references.
        for (auto& row : rows)
            if (row.item.customComponent != nullptr)
                removeChildComponent (row.item.customComponent.get());
    }

    /** Sizes every row and the panel; custom components become children. */
    void layOut (const Options& options)
    {
        // The look-and-feel is found through the parent chain, so the panel must already be a
        // child of the menu here.
        auto& lf = getLookAndFeel();
        int width = options.minimumWidth;
        std::vector<int> heights;

        for (auto& row : rows)
        {
            int w = 80, h = 16;

            if (auto* custom = row.item.customComponent.get())
                custom->getIdealSize (w, h);
            else
                lf.getIdealPopupMenuItemSize (row.item.text, row.item.isSeparator, options.standardItemHeight, w, h);

            // The rows share the width of the widest, which is known only after this first pass;
            // the areas are therefore set in a second one. A minimum of 100 with rows of 80 and
            // 140 gives 140 for both.
            width = juce::jmax (width, w);
            heights.push_back (h);
        }

        int y = 0;

        for (size_t i = 0; i < rows.size(); ++i)
        {
            rows[i].area = { 0, y, width, heights[i] };
            y += heights[i];

            if (auto* custom = rows[i].item.customComponent.get())
            {
                addAndMakeVisible (custom);
                custom->setBounds (rows[i].area);
            }
        }

        // An empty menu still gets a height of 1.
        setSize (width, juce::jmax (1, y));
    }

    int rowIndexAt (juce::Point<int> position) const
    {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].area.contains (position))
                return (int) i;

        return -1;
    }

    void paint (juce::Graphics& g) override
    {
        auto& lf = getLookAndFeel();
        lf.drawPopupMenuBackground (g, getWidth(), getHeight());

        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& row = rows[i];

            // A custom component is a child of the panel and paints itself.
            if (row.item.customComponent != nullptr)
                continue;

            juce::Graphics::ScopedSaveState state (g);
            // The look-and-feel gets an area that starts at 0, 0; the saved state undoes the shift
            // before the next row.
            g.setOrigin (row.area.getPosition());
            const juce::Rectangle<int> area (row.area.getWidth(), row.area.getHeight());

            if (row.item.isSectionHeader)
                lf.drawPopupMenuSectionHeader (g, area, row.item.text);
            else
                lf.drawPopupMenuItem (g, area, row.item.isSeparator, row.item.isEnabled,
                                      (int) i == highlightedRow || (int) i == openSubMenuRow, row.item.isTicked,
                                      row.item.subMenu != nullptr, row.item.text, row.item.shortcutKeyDescription,
                                      row.item.image.get(), row.item.colour != juce::Colour() ? &row.item.colour : nullptr);
        }
    }

    void mouseMove (const juce::MouseEvent& e) override { hover (rowIndexAt (e.getPosition())); }
    // While a button is held JUCE sends drags instead of moves, so the highlight follows these as
    // well.
    void mouseDrag (const juce::MouseEvent& e) override { hover (rowIndexAt (e.getPosition())); }
    void mouseExit (const juce::MouseEvent&) override { hover (-1); }

    void mouseUp (const juce::MouseEvent& e) override
    {
        const int index = rowIndexAt (e.getPosition());

        if (index < 0)
            return;

        const auto& item = rows[(size_t) index].item;

        // A row with a sub-menu opens it even if it has an id of its own. Custom components are
        // left out below because they choose through triggerCustomComponent().
        if (item.subMenu != nullptr)
            owner.openSubMenuOf (*this, index);
        else if (item.isEnabled && ! item.isSeparator && ! item.isSectionHeader && item.itemID != 0
                 && item.customComponent == nullptr)
            owner.triggerItem (item.itemID);
    }

    void hover (int index)
    {
        if (index == highlightedRow)
            return;

        highlightedRow = index;
        repaint();

        // Moving onto a row without a sub-menu, or off the panel, leaves an open sub-menu in
        // place, so the pointer can travel to it.
        if (index >= 0 && rows[(size_t) index].item.subMenu != nullptr)
            owner.openSubMenuOf (*this, index);
    }

    InEditorPopupMenu& owner;
    std::vector<Row> rows;
    int highlightedRow = -1;
    // Keeps the parent row highlighted while the pointer is in the sub-menu.
    int openSubMenuRow = -1;
};

//==============================================================================
InEditorPopupMenu::InEditorPopupMenu (const juce::PopupMenu& menu, juce::Component& parent, Options menuOptions)
    : options (std::move (menuOptions))
{
    setWantsKeyboardFocus (true);
    // Set before any panel exists, because layOut() measures with it. A null pointer falls back to
    // the parent's.
    setLookAndFeel (options.lookAndFeel);
    parent.addAndMakeVisible (this);
    // Covering the whole parent makes presses outside the panels land on the menu, and lets
    // targetArea, given in the parent's coordinates, be used unchanged in the menu's own.
    setBounds (parent.getLocalBounds());

    auto* main = panels.add (new Panel (*this, menu, options));
    addAndMakeVisible (main);
    main->layOut (options);
    placePanel (*main, options.targetArea, options.opensUpwards, false);
}

InEditorPopupMenu::~InEditorPopupMenu()
{
    panels.clear();
    // JUCE expects a component to let go of a look-and-feel before either of them is destroyed.
    setLookAndFeel (nullptr);
}

juce::Component* InEditorPopupMenu::getPanel (int index) const noexcept
{
    // OwnedArray gives null for an index out of range, so asking for panel 1 with no sub-menu open
    // is fine.
    return panels[index];
}

void InEditorPopupMenu::placePanel (Panel& panel, juce::Rectangle<int> anchor, bool upwards, bool besideAnchor)
{
    const auto bounds = getLocalBounds();
    int x, y;

    if (besideAnchor)
    {
        // A sub-menu opens on the side with room, preferring the left (the menu's chevrons point there).
        x = anchor.getX() - panel.getWidth() >= 0 ? anchor.getX() - panel.getWidth() : anchor.getRight();
        y = anchor.getY();
    }
    else
    {
        x = anchor.getX();
        y = upwards ? anchor.getY() - panel.getHeight() : anchor.getBottom();
    }

    // Pushes the panel back inside the menu: 150 wide at x = 300 in a width of 400 moves to 250. A
    // panel larger than the menu starts at 0, as the inner jmax keeps the upper limit from going
    // negative.
    x = juce::jlimit (0, juce::jmax (0, bounds.getWidth() - panel.getWidth()), x);
    y = juce::jlimit (0, juce::jmax (0, bounds.getHeight() - panel.getHeight()), y);
    panel.setTopLeftPosition (x, y);
}

void InEditorPopupMenu::openSubMenu (int itemIndex)
{
    if (auto* main = panels[0]; main != nullptr && itemIndex >= 0 && itemIndex < (int) main->rows.size())
        openSubMenuOf (*main, itemIndex);
}

void InEditorPopupMenu::openSubMenuOf (Panel& panel, int itemIndex)
{
    if (&panel != panels[0])
        return; // one level of sub-menus is all the kit's menus use

    // Hovering the same row again must not delete and rebuild the open panel.
    if (panel.openSubMenuRow == itemIndex && panels.size() > 1)
        return;

    // Only the main panel gets this far, so the panel that is calling is not among those deleted.
    while (panels.size() > 1)
        panels.removeLast();

    // Also done for a row without a sub-menu: the old sub-menu is then closed and none is opened.
    panel.openSubMenuRow = itemIndex;
    panel.repaint();

    auto* subMenu = panel.rows[(size_t) itemIndex].item.subMenu.get();

    if (subMenu == nullptr)
        return;

    auto* sub = panels.add (new Panel (*this, *subMenu, options));
    addAndMakeVisible (sub);
    sub->layOut (options);
    // The row's area is in panel coordinates; adding the panel's position makes it the menu's. A
    // row at 0, 40 in a panel at 100, 50 anchors at 100, 90.
    placePanel (*sub, panel.rows[(size_t) itemIndex].area + panel.getPosition(), false, true);
}

void InEditorPopupMenu::triggerItem (int itemId)
{
    choose (itemId, options.autoHide);
}

void InEditorPopupMenu::triggerCustomComponent (const juce::PopupMenu::CustomComponent& component)
{
    for (auto* panel : panels)
        for (auto& row : panel->rows)
            if (row.item.customComponent.get() == &component)
                return choose (row.item.itemID, true);
}

void InEditorPopupMenu::choose (int itemId, bool closes)
{
    // Copied first, so that the call at the end uses only local values, whatever onDismissed did
    // in between.
    const auto callback = options.onItemChosen;

    if (closes)
    {
        dismiss();
    }
    else
    {
        for (auto* panel : panels)
        {
            for (auto& row : panel->rows)
            {
                // Items without an id, such as separators and headings, keep their state. Choosing
                // 7 while 3 is ticked clears 3 and ticks 7.
                if (row.item.itemID != 0)
                    row.item.isTicked = (row.item.itemID == itemId);

                // Keep a closed sub-menu's ticks too, for when it opens again.
                if (row.item.subMenu != nullptr)
                    for (juce::PopupMenu::MenuItemIterator it (*row.item.subMenu, true); it.next();)
                        if (it.getItem().itemID != 0)
                            it.getItem().isTicked = (it.getItem().itemID == itemId);
            }

            panel->repaint();
        }
    }

    if (callback)
        callback (itemId);
}

void InEditorPopupMenu::dismiss()
{
    // Makes onDismissed run once at most, even when a choice is followed by a resize. The flag is
    // not set again, so a closed menu cannot be reopened; a new one has to be built.
    if (! showing)
        return;

    showing = false;
    setVisible (false);

    if (options.onDismissed)
        options.onDismissed();
}

juce::Array<int> InEditorPopupMenu::getTickedIds() const
{
    juce::Array<int> ids;

    if (auto* main = panels[0])
    {
        for (auto& row : main->rows)
        {
            if (row.item.isTicked)
                ids.add (row.item.itemID);

            // Sub-menu ticks are read from the main rows' own copies, which choose() keeps up to
            // date, so an open sub-menu panel need not be asked.
            if (row.item.subMenu != nullptr)
                for (juce::PopupMenu::MenuItemIterator it (*row.item.subMenu, true); it.next();)
                    if (it.getItem().isTicked)
                        ids.add (it.getItem().itemID);
        }
    }

    return ids;
}

void InEditorPopupMenu::mouseDown (const juce::MouseEvent&)
{
    dismiss(); // a press outside every panel
}

bool InEditorPopupMenu::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        dismiss();
        return true;
    }

    // Other keys are reported as unused, so JUCE offers them to the parent components.
    return false;
}
