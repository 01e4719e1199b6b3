/*
 * Checks KXBurgerDropDownMenu without a window on screen: which buttons it offers and in what
 * order, how they fill its frame, what it paints and when it fetches its icon. The two constructor
 * flags choose between the standalone application and the plug-in, and whether there is a gate
 * entry. Tests that measure or paint give the menu float bounds first, because its rows are laid
 * out from them.
 */
#include "KX_core/assets/KXImageAssets.h"
#include "KX_core/menus/KXBurgerDropDownMenu.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray captions (KXBurgerDropDownMenu& menu)
{
    juce::StringArray result;

    for (auto* button : menu.getButtons())
        result.add (button->text);

    return result;
}
} // namespace

TEST (MainMenu, ItemsInOrderWithAndWithoutGate)
{
    KXBurgerDropDownMenu withGate (false, true), withoutGate (true, false);

    EXPECT_EQ (captions (withGate), juce::StringArray ({ "Settings", "Gate", "User Manual", "About", "See Our Products" }));
    EXPECT_EQ (captions (withoutGate), juce::StringArray ({ "Settings", "User Manual", "About", "See Our Products" }));
    // The gate button is a member of both menus; leaving the gate out means that it is not added
    // as a child.
    EXPECT_EQ (withGate.gateButton.getParentComponent(), &withGate);
    EXPECT_EQ (withoutGate.gateButton.getParentComponent(), nullptr);

    for (auto* button : withGate.getButtons())
        EXPECT_TRUE (button->isVisible());
}

TEST (MainMenu, RowsShareTheInnerHeightAndOnlyTheEndsAreRounded)
{
    for (const bool hasGate : { true, false })
    {
        KXBurgerDropDownMenu menu (false, hasGate);
        menu.setBoundsFloat (10.0f, 20.0f, 300.0f, 250.0f);
        const auto buttons = menu.getButtons();
        // With a height of 250 the margin m is 5 and the inner height ih is 240, so five rows are
        // 48 high and four are 60; with five, row 2 starts at 5 + 2 * 48 = 101.
        const float m = 0.02f * 250.0f, ih = 250.0f - 2.0f * m, n = (float) buttons.size();

        for (size_t i = 0; i < buttons.size(); ++i)
        {
            const auto* b = buttons[i];
            // Component positions are whole pixels, so the exact edge is the integer position plus
            // the fraction kept in localFloatBounds.
            EXPECT_NEAR ((float) b->getX() + b->localFloatBounds.getX(), m, 1e-3f);
            EXPECT_NEAR ((float) b->getY() + b->localFloatBounds.getY(), m + (float) i * ih / n, 1e-3f);
            EXPECT_NEAR (b->localFloatBounds.getWidth(), 300.0f - 2.0f * m, 1e-3f);
            EXPECT_NEAR (b->localFloatBounds.getHeight(), ih / n, 1e-3f);
            EXPECT_EQ (b->roundTopCorners, i == 0);
            EXPECT_EQ (b->roundBottomCorners, i + 1 == buttons.size());
            EXPECT_EQ (b->showIcon, b == &menu.productsButton);
            EXPECT_FALSE (b->showDot);
        }
    }
}

TEST (MainMenu, AccessibilityTextsFollowTheProduct)
{
    KXBurgerDropDownMenu plugin (false, true), standalone (true, false);

    EXPECT_EQ (plugin.gateButton.getName(), "Gate Settings");
    EXPECT_EQ (plugin.aboutButton.getHelpText(), "Genereal plugin information");
    EXPECT_EQ (plugin.manualButton.getName(), "User Manual");
    EXPECT_NE (plugin.settingsButton.getName(), "Settings"); // named only in the standalone application
    EXPECT_EQ (standalone.settingsButton.getName(), "Settings");
}

TEST (MainMenu, PaintsFrameBackgroundAndSeparators)
{
    KXBurgerDropDownMenu menu (false, true);
    menu.setBoundsFloat (0.0f, 0.0f, 300.0f, 1000.0f);
    menu.resized();
    juce::Image image (juce::Image::ARGB, 300, 1000, true);
    {
        juce::Graphics g (image);
        menu.paint (g);
    }

    const float m = 20.0f, ih = 960.0f;
    EXPECT_EQ (image.getPixelAt (20, 60).toDisplayString (false), juce::Colour (39, 40, 43).toDisplayString (false));
    // Row 0 ends at 20 + 960 / 5 = 212, so the separator is looked for there, in the middle of the
    // width.
    EXPECT_EQ (image.getPixelAt (150, juce::roundToInt (m + ih / 5.0f)).toDisplayString (false),
               juce::Colour (65, 65, 65).toDisplayString (false));
}

// The editor makes the menu hidden when it opens: the products icon is taken when it is first shown.
TEST (MainMenu, TakesTheProductsIconWhenFirstShown)
{
    KXBurgerDropDownMenu menu (false, true);
    EXPECT_FALSE (menu.productsButton.icon.isValid());

    menu.setVisible (true);
    ASSERT_TRUE (menu.productsButton.icon.isValid());
    // Equal pixel data pointers mean that the icon shares the asset's own pixels instead of
    // holding a copy.
    EXPECT_EQ (menu.productsButton.icon.getPixelData(), getKXImageFromAssets ("MainMenu").getPixelData());
}
