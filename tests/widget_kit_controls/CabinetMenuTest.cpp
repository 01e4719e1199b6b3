/*
 * Checks the cabinet menu from its parts up to the whole. The first tests call the size, text and
 * placement rules directly with fixed numbers; the later ones open the menu inside an editor
 * component and send it clicks. There the combo box takes its look-and-feel's anchor, builds an
 * InEditorPopupMenu as a child of the editor and receives the chosen id back. Choosing a file
 * leaves the combo box's menu open, while pressing the toggle of the custom row closes it. Parts
 * of the combo box report through the message loop, so that test runs it after a choice.
 */
#include <gtest/gtest.h>

#include "KX_core/menus/InEditorPopupMenu.h"
#include "Tonewick_core/widgets/CabIrMenu.h"
#include "Tonewick_core/widgets/CustomIrDropdownItem.h"
#include "Tonewick_core/widgets/MicSelectorComboBox.h"
#include "Tonewick_core/widgets/MicSelectorLookAndFeel.h"
#include "widget_kit_controls/SyntheticMouse.h"

using LookAndFeel = MicSelectorLookAndFeel<TonewickColors>;
using Wrapper = PresetButtonComponentWrapper<TonewickColors>;

// ---------------------------------------------------------------------------------------------
// Sizes

TEST (CabinetMenuSizes, ItemsAndPanelFollowTheEditorWidth)
{
    CabIRDropDownMenu<TonewickColors> panel (3);
    CustomIrDropdownItem<TonewickColors> row ("Custom IR");
    struct Case { int editorWidth, cabs; juce::Component* content; int width, height; };
    // The width is 37 % of the editor, at least 300 but no more than 90 % of the editor. The panel
    // has one row more than there are cabinets, and heights are cut to whole pixels: 370 x
    // 0.10666666 x 4 = 157.87 gives 157. At a width of 300 the product falls just short of 128,
    // hence 127. The custom row takes a share of the panel that depends on the cabinets: with two,
    // 118.4 x 0.25 = 29.6 gives 29.
    const Case cases[] = {
        { 1000, 3, &panel, 370, 157 },              // (int) (370 × 0.10666666 × 4)
        { 1000, 3, &panel.noCabButton, 370, 39 },   // one row
        { 1000, 3, &row, 370, 26 },                 // 0.17 of the panel
        { 1000, 2, &row, 370, 29 },                 // 0.25
        { 1000, 1, &row, 370, 29 },                 // 0.375
        { 600, 3, &panel, 300, 127 },               // 0.37 × 600 is below 300
        { 300, 3, &panel, 270, 115 },               // 90 % of the editor is below 300
    };

    for (const auto& c : cases)
    {
        int width = 0, height = 0;
        // Fills in width and height through references, so both are reset to 0 for each case.
        Wrapper::idealSize (*c.content, c.editorWidth, c.cabs, width, height);
        EXPECT_EQ (width, c.width) << c.editorWidth << " " << c.cabs;
        EXPECT_EQ (height, c.height) << c.editorWidth << " " << c.cabs;
    }

    const SmartResize resize { -1.0f, 500.0f, 100.0f };
    EXPECT_FLOAT_EQ (resize.calculateAdjustedWidth (100.0f, 50.0f), 100.0f);
    EXPECT_FLOAT_EQ (resize.calculateRelativeXPosition (10.0f, 20.0f, 5.0f), 25.0f);
}

TEST (CabinetMenuSizes, PanelRowsSeparatorsAndCornerRadius)
{
    CabIRDropDownMenu<TonewickColors> one (1), three (3);
    one.setBoundsFloat (0.0f, 0.0f, 370.0f, 200.0f);
    three.setBoundsFloat (0.0f, 0.0f, 370.0f, 200.0f);
    EXPECT_EQ (one.numberOfRows(), 2);
    EXPECT_EQ (one.cabButtons.size(), 1);
    // One cabinet makes two rows, which share the 200 px evenly. With three cabinets each of the
    // four rows gives up 2 % of its 50 px and is 49 px high.
    EXPECT_FLOAT_EQ (one.rowHeight(), 100.0f);
    EXPECT_FLOAT_EQ (three.rowHeight(), 50.0f * 0.98f);
    EXPECT_EQ (three.cabButtons[1]->getName(), "Alt Cab");
    EXPECT_EQ (three.cabButtons[2]->getButtonText(), "Big Cab");
    EXPECT_EQ (three.noCabButton.getDescription(), "No cab ir");
    // Below 1 px at the top come three rows of 49 px and three gaps of 1.4 px: 1 + 147 + 4.2 =
    // 152.2, cut to 152.
    EXPECT_EQ (three.loadIrButton.getBounds().getY(), (int) (1.0f + 3.0f * 49.0f + 3.0f * 1.4f));
    EXPECT_EQ (three.getIndexOfChildComponent (&three.noCabButton), -1); // shown by the editor as its own item
    EXPECT_NE (three.logo, nullptr);

    using Filter = RoundedCornersImageEffectFilter<TonewickColors>;
    // The same 7.5 holds for 300 by 200 and for 2000 by 100. A flat 400 by 40 panel gets 4, a
    // tenth of its height, and the very large one grows to about 13.4.
    EXPECT_FLOAT_EQ (Filter::cornerRadius (300.0f, 200.0f), 7.5f);
    EXPECT_FLOAT_EQ (Filter::cornerRadius (400.0f, 40.0f), 4.0f);
    EXPECT_FLOAT_EQ (Filter::cornerRadius (2000.0f, 100.0f), 7.5f);
    EXPECT_NEAR (Filter::cornerRadius (4000.0f, 160.0f), 1.5f * std::sqrt (20.0f * 4.0f), 1e-4f);
}

TEST (CabinetMenuSizes, LogoIsDimmedWhileNoCabinetPlays)
{
    CabIRDropDownMenu<TonewickColors> panel (3);
    panel.setBoundsFloat (0.0f, 0.0f, 370.0f, 157.0f);
    // Adds up the brightness of every second pixel in both directions over the right-hand part of
    // the panel, x = 190 to 370. It takes a new snapshot at each call, so it sees the current
    // selectedCabIndex.
    const auto brightness = [&panel]
    {
        auto image = panel.createComponentSnapshot ({ 190, 0, 180, 157 });
        double sum = 0.0;
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                sum += image.getPixelAt (x, y).getBrightness();
        return sum;
    };

    // Measured before the index changes. Both sums cover the same pixels, so a drop can only come
    // from what the panel draws.
    const double lit = brightness();
    panel.selectedCabIndex = 1;
    EXPECT_LT (brightness(), lit * 0.8);
}

// ---------------------------------------------------------------------------------------------
// Text rules

TEST (MicSelectorLookAndFeel, EllipsisAndItemTextRules)
{
    // One star at the very end is dropped and a star elsewhere stays, so "**" still shows one.
    EXPECT_EQ (LookAndFeel::shownItemText ("Room.wav*"), "Room.wav");
    EXPECT_EQ (LookAndFeel::shownItemText ("a*b.wav"), "a*b.wav");
    EXPECT_EQ (LookAndFeel::shownItemText ("**"), "*");
    EXPECT_EQ (LookAndFeel::measuredItemText ("short name.wav"), "short name.wav");
    const juce::String longName ("0123456789abcdefghijABCDEFGHIJx"); // 31 characters
    // The three characters at positions 14 to 16 give way to three dots, so the measured text
    // still has 31 characters.
    EXPECT_EQ (LookAndFeel::measuredItemText (longName), longName.substring (0, 14) + "..." + longName.substring (17));

    juce::SharedResourcePointer<Fonts> fonts;
    const auto font = (*fonts)[2].withHeight (14.0f);
    juce::String fits ("Cab.wav");
    LookAndFeel::insertCentralEllipsisIfNeeded (fits, font, 500.0f);
    EXPECT_EQ (fits, "Cab.wav");

    juce::String shortened ("My_Favourite_Celestion_V30_SM57_Cap_Edge.wav");
    // Half the full width forces a cut; the checks then ask that the start and the file extension
    // survive, so that names which differ only at their ends stay recognisable.
    const float maxWidth = font.getStringWidthFloat (shortened) * 0.5f;
    LookAndFeel::insertCentralEllipsisIfNeeded (shortened, font, maxWidth);
    EXPECT_TRUE (shortened.contains ("..."));
    EXPECT_TRUE (shortened.startsWith ("My_Fav"));
    EXPECT_TRUE (shortened.endsWith (".wav"));
    EXPECT_LE (font.getStringWidthFloat (shortened), maxWidth);

    juce::String nothingFits ("abcdef");
    // Not even the dots fit into 1 px. The result is then the dots alone, wider than the limit,
    // and not an empty string.
    LookAndFeel::insertCentralEllipsisIfNeeded (nothingFits, font, 1.0f);
    EXPECT_EQ (nothingFits, "...");

    LookAndFeel lf;
    int width = 0, height = 0;
    // The separator flag is false here: the text alone makes this item a thin line.
    lf.getIdealPopupMenuItemSize ("separator", false, 0, width, height);
    EXPECT_EQ (height, 1); // a tenth of the 12 px font
    lf.getIdealPopupMenuItemSize ("Cab.wav", false, 0, width, height);
    // 12 x 1.3 = 15.6, rounded to 16.
    EXPECT_EQ (height, juce::roundToInt (12.0f * 1.3f));
    lf.getIdealPopupMenuItemSize ({}, true, 40, width, height);
    // A real separator takes a tenth of the standard height passed in, 40 / 10 = 4.
    EXPECT_EQ (height, 4);

    EXPECT_FLOAT_EQ (LookAndFeel::subMenuSizeFactor (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (LookAndFeel::subMenuSizeFactor (1.5f), 0.67f);
    // 0.835 lies half way between the two factors above, 1 and 0.67.
    EXPECT_NEAR (LookAndFeel::subMenuSizeFactor (1.225f), 0.835f, 1e-5f);
}

TEST (MicSelectorLookAndFeel, MenuOpensFromTheControlStripAnchor)
{
    const juce::Rectangle<int> editor (0, 0, 1000, 700), box (900, 20, 40, 30);
    const auto down = LookAndFeel::placeMenu (1000, 700, editor, box, true, true, 0.1f);
    EXPECT_FLOAT_EQ (down.width, 370.0f);
    EXPECT_FLOAT_EQ (down.scale, 1.0f);
    EXPECT_FALSE (down.upwards);
    // The box ends at 940, and the menu's right edge is lined up with it: 940 - 370 = 570. The
    // anchor is 0.1 x 700 = 70, and the target lies one box height above it, so a menu that opens
    // below the target starts at 70.
    EXPECT_EQ (down.targetArea, juce::Rectangle<int> (940 - 370, 70 - 30, 40, 30)); // top edge on the anchor at 70

    const auto up = LookAndFeel::placeMenu (1000, 700, editor, box, true, false, 0.9f);
    EXPECT_TRUE (up.upwards);
    // Upwards, the top of the target is the anchor itself, 0.9 x 700 = 630, because the menu ends
    // there.
    EXPECT_EQ (up.targetArea.getY(), 630);
    EXPECT_EQ (up.targetArea.getX(), 900 - 329 + 370 - 370);

    const auto narrow = LookAndFeel::placeMenu (600, 400, { 0, 0, 600, 400 }, box, true, true, 0.1f);
    EXPECT_FLOAT_EQ (narrow.width, 300.0f);
    // 37 % of 600 is 222, below the minimum of 300, so the content is scaled up by 300 / 222,
    // about 1.35.
    EXPECT_NEAR (narrow.scale, 300.0f / 222.0f, 1e-5f);
}

// ---------------------------------------------------------------------------------------------
// The in-editor menu

namespace
{
// Builds the menu used by the in-editor tests. Its root entries are counted with the header
// included: 0 is the sub-menu with ids 4 to 6, 1 the header and 2 the plain item 7. openSubMenu()
// takes these positions, triggerItem() takes the ids.
juce::PopupMenu fileMenu()
{
    juce::PopupMenu files;
    files.addItem (4, "Bright.wav");
    files.addItem (5, "Dark.wav*");
    files.addItem (6, "Room.wav");

    juce::PopupMenu menu;
    menu.addSubMenu ("My IRs", files);
    menu.addSectionHeader ("SEPARATOR");
    menu.addItem (7, "Other");
    return menu;
}
} // namespace

TEST (InEditorPopupMenu, WithAutoHideOffChoosingMovesTheTickCallsBackAndStaysOpen)
{
    juce::Component editor;
    editor.setBounds (0, 0, 800, 600);
    std::vector<int> chosen;
    int dismissed = 0;
    InEditorPopupMenu::Options options;
    options.targetArea = { 500, 20, 40, 30 };
    options.autoHide = false;
    options.onItemChosen = [&] (int id) { chosen.push_back (id); };
    options.onDismissed = [&] { ++dismissed; };

    InEditorPopupMenu menu (fileMenu(), editor, options);
    EXPECT_EQ (menu.getParentComponent(), &editor);
    // The panel starts at the target's left edge, 500, and directly under it, 20 + 30 = 50.
    EXPECT_EQ (menu.getPanel (0)->getPosition(), juce::Point<int> (500, 50));

    menu.openSubMenu (0);
    ASSERT_EQ (menu.getNumPanels(), 2);
    auto* files = menu.getPanel (1);
    EXPECT_LE (files->getRight(), menu.getPanel (0)->getX()); // opens to the left

    // Click the second file in the sub-menu panel.
    const int rowHeight = files->getHeight() / 3;
    // One and a half rows down is the middle of the second of three rows, the item with id 5. The
    // menu chooses on release, so no press is sent.
    const juce::Point<float> second (10.0f, 1.5f * (float) rowHeight);
    files->mouseUp (syntheticMouseEvent (*files, {}, second, second));
    EXPECT_EQ (chosen, std::vector<int> { 5 });
    EXPECT_EQ (menu.getTickedIds(), juce::Array<int> { 5 });
    EXPECT_TRUE (menu.isShowing());

    // Choosing by id follows the same rules as the click: the tick moves from 5 to 6, so one item
    // is ticked at a time.
    menu.triggerItem (6);
    EXPECT_EQ (menu.getTickedIds(), juce::Array<int> { 6 });
    EXPECT_TRUE (menu.isShowing());
    EXPECT_EQ (dismissed, 0);

    // The closed sub-menu keeps its tick when it opens again.
    menu.openSubMenu (2);
    // Position 2 is the plain item 7, so the call above moves away from the files and this one
    // brings them back.
    menu.openSubMenu (0);
    EXPECT_EQ (menu.getTickedIds(), juce::Array<int> { 6 });

    menu.mouseDown (syntheticMouseEvent (menu, leftButton, { 5.0f, 5.0f }, { 5.0f, 5.0f })); // outside the panels
    EXPECT_FALSE (menu.isShowing());
    // Neither of the two choices counted as a dismissal, and closing by a press outside adds no
    // choice.
    EXPECT_EQ (dismissed, 1);
    EXPECT_EQ (chosen.size(), 2u);
}

TEST (InEditorPopupMenu, WithAutoHideOnChoosingCloses)
{
    juce::Component editor;
    editor.setBounds (0, 0, 800, 600);
    int chosen = 0;
    InEditorPopupMenu::Options options;
    options.targetArea = { 100, 500, 40, 30 };
    // autoHide is left at its default here, which closes the menu after a choice.
    options.opensUpwards = true;
    options.onItemChosen = [&] (int id) { chosen = id; };

    InEditorPopupMenu menu (fileMenu(), editor, options);
    // When opening upwards the panel ends at the top edge of the target, y = 500, and so leaves
    // the target uncovered.
    EXPECT_EQ (menu.getPanel (0)->getBottom(), 500);
    menu.triggerItem (7);
    EXPECT_EQ (chosen, 7);
    EXPECT_FALSE (menu.isShowing());

    InEditorPopupMenu second (fileMenu(), editor, options);
    editor.setSize (900, 640); // the window was resized under the open menu
    EXPECT_FALSE (second.isShowing());
}

// ---------------------------------------------------------------------------------------------
// Combo box, wrapper and custom row together

TEST (VellumMicSelectorCombobox, OpensItsMenuInTheEditorAndAFileChoiceSelectsWithoutClosing)
{
    juce::Component editor;
    editor.setBounds (0, 0, 1000, 700);
    LookAndFeel lf;
    lf.getEditorWidth = [] { return 1000; };
    lf.getEditorHeight = [] { return 700; };
    lf.hasMenuPosition = true;
    // Together with the editor height of 700 this puts the anchor at 0.1 x 700 = 70, the panel top
    // expected below.
    lf.menuYFraction = 0.1f;

    VellumMicSelectorCombobox<TonewickColors> box;
    box.setLookAndFeel (&lf);
    box.getEditorWidth = [] { return 1000; };
    box.getNumberOfCabs = [] { return 3; };
    editor.addAndMakeVisible (box);
    box.setBounds (900, 20, 40, 30);

    CabIRDropDownMenu<TonewickColors> panel (3);
    CustomIrDropdownItem<TonewickColors> row ("Custom IR");
    juce::PopupMenu files;
    files.addItem (4, "Bright.wav");
    files.addItem (5, "Dark.wav*");
    // The components are passed by reference and stay locals of this test, so they have to live as
    // long as the menu shows them. The ids 1 to 3 are given to custom items, 4 and 5 to files in
    // the sub-menu.
    box.addCustomItem (1, panel, "Dropdown", false, 0.1f);
    box.getRootMenu()->addSubMenu ("My IRs", files);
    box.addCustomItem (2, row, "Custom IR", false, 0.1f);
    box.getRootMenu()->addSectionHeader ("SEPARATOR");
    box.addCustomItem (3, panel.noCabButton, "No Cab", false, 0.1f);
    // Done silently and before onChange is set, so changes counts the choices made in the menu
    // alone.
    box.setSelectedId (5, juce::dontSendNotification);

    int shownBefore = 0, changes = 0;
    box.beforePopupShown = [&] { ++shownBefore; };
    box.onChange = [&] { ++changes; };
    box.showPopup();

    EXPECT_EQ (shownBefore, 1);
    ASSERT_TRUE (box.isInEditorMenuShowing());
    auto* menu = box.getInEditorMenu();
    EXPECT_EQ (menu->getParentComponent(), &editor);
    EXPECT_EQ (menu->getTickedIds(), juce::Array<int> { 5 });
    // The panel is not a direct child of the menu panel; a wrapper component sits between them.
    EXPECT_EQ (panel.getParentComponent()->getParentComponent(), menu->getPanel (0));
    EXPECT_EQ (panel.getWidth(), 370);
    EXPECT_EQ (menu->getPanel (0)->getY(), 70); // top edge on the control strip's anchor

    menu->triggerItem (4);
    // The combo box passes the change on through the message loop, so onChange is counted only
    // after it has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (box.getSelectedId(), 4);
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (box.isInEditorMenuShowing());
    EXPECT_EQ (menu->getTickedIds(), juce::Array<int> { 4 });

    // The row's toggle chooses its own item and closes the menu.
    row.irButton.setVisible (true);
    // The event goes to the row but names irButton as its component, which is how the row tells
    // which of its parts was pressed.
    row.mouseDown (syntheticMouseEvent (row.irButton, leftButton));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_FALSE (box.isInEditorMenuShowing());

    box.setLookAndFeel (nullptr);
}

TEST (VellumMicSelectorCombobox, ArrowKeysAreConsumedAndPressReportsBeforeOpening)
{
    VellumMicSelectorCombobox<TonewickColors> box;
    int ups = 0;
    box.onUpOrLeftKey = [&] { ++ups; };
    EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    // Down is consumed although no callback is set for it. A key the box does not use, such as
    // "a", is left for other handlers.
    EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_FALSE (box.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (ups, 2);

    std::vector<std::string> events;
    box.onMouseExitOrDown = [&] { events.push_back ("exit-or-down"); };
    box.beforePopupShown = [&] { events.push_back ("before-popup"); };
    box.setBounds (0, 0, 40, 30);
    box.setVisible (true);
    box.mouseDown (syntheticMouseEvent (box, leftButton));
    // Stops the test here if nothing was recorded, since front() on an empty vector is undefined.
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.front(), "exit-or-down");
}

TEST (CustomIrDropdownItem, ArrowThenLeavingCallsOnceAndTheToggleOnlyTurnsOn)
{
    CustomIrDropdownItem<TonewickColors> row ("Custom IR");
    row.setBoundsFloat (0.0f, 0.0f, 370.0f, 26.0f);
    row.setVisible (true);
    int left = 0, chosen = 0, pressed = 0;
    row.onMouseLeftAfterArrow = [&] { ++left; };
    row.onChosen = [&] { ++chosen; };
    row.irButton.onPress = [&] { ++pressed; };

    // Leaving the row counts only after a press on an arrow. That press is good for one call, so
    // the second exit below adds nothing.
    row.mouseExit (syntheticMouseEvent (row));
    EXPECT_EQ (left, 0);
    row.mouseDown (syntheticMouseEvent (row.nextButton, leftButton));
    row.mouseExit (syntheticMouseEvent (row));
    row.mouseExit (syntheticMouseEvent (row));
    EXPECT_EQ (left, 1);

    row.irButton.setToggleState (true, juce::dontSendNotification);
    row.mouseDown (syntheticMouseEvent (row.irButton, leftButton));
    EXPECT_EQ (chosen, 1);
    // Clicking a toggle that is already on still reports the press but does not switch it off.
    row.irButton.mouseDown (syntheticMouseEvent (row.irButton, leftButton, { 100.0f, 10.0f }, { 100.0f, 10.0f }));
    row.irButton.mouseUp (syntheticMouseEvent (row.irButton, {}, { 100.0f, 10.0f }, { 100.0f, 10.0f }));
    EXPECT_TRUE (row.irButton.getToggleState());
    EXPECT_EQ (pressed, 1);

    row.irButton.setToggleState (false, juce::dontSendNotification);
    // With Ctrl and Alt held the click is reported as well, so pressed rises to 2, but the toggle
    // stays off.
    row.irButton.mouseDown (syntheticMouseEvent (row.irButton, reservedChordLeftButton()));
    row.irButton.mouseUp (syntheticMouseEvent (row.irButton, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier)));
    EXPECT_FALSE (row.irButton.getToggleState());
    EXPECT_EQ (pressed, 2);

    // The name's area stays clear of both arrows.
    const auto text = VellumCustomIRToggleButton<TonewickColors>::textArea (370.0f, 26.0f);
    // The text area is worked out for the same 370 by 26 as the row, so it can be compared with
    // the arrows' real bounds.
    EXPECT_GE (text.getX(), row.previousButton.getBounds().toFloat().getRight());
    EXPECT_LE (text.getRight(), (float) row.nextButton.getX());

    row.nextButton.setEnabled (false);
    // Both arguments are true and the result is still the grey: being disabled takes precedence
    // over them.
    EXPECT_EQ (row.nextButton.chevronColour (true, true), juce::Colour (105, 105, 105));
}
