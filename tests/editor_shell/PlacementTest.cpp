/*
 * Feeds fixed editor sizes, display heights and meter levels to free functions and compares the
 * results with literal numbers or short formulas, so no window or display is needed. The tests
 * share no state and can run in any order. Placement and family rules meet at aspectRatio:
 * limitedSize takes it as an argument, and the start width for the same display must come to the
 * same 1009 by 719.
 */
#include "KX_core/editor/EditorPlacement.h"
#include "Tonewick_core/editor/FamilyEditorRules.h"

#include <gtest/gtest.h>

using namespace EditorPlacement;

TEST (EditorPlacement, AboutWindowWidthFollowsTheWidthRule)
{
    struct Case { float W; float expected; };
    // At 600 the result is 0.9 of the width, 540; at 1000 the 800 wins over 0.69 * 1000 = 690; at
    // 1400 the share itself, 966, is the larger.
    for (auto c : { Case { 600.0f, 540.0f }, Case { 1000.0f, 800.0f }, Case { 1400.0f, 966.0f } })
        EXPECT_NEAR (popupWidth (c.W, 0.69f, 0.1f, 800.0f), c.expected, 1.0e-3f) << c.W;

    // A negative margin switches the side limit off, yet the popup still may not exceed the
    // editor: 500, not 800.
    EXPECT_FLOAT_EQ (popupWidth (500.0f, 0.69f, -1.0f, 800.0f), 500.0f); // no side margin
}

TEST (EditorPlacement, QuitButtonInsetAndCentredPlacement)
{
    EXPECT_FLOAT_EQ (quitButtonInset (1000.0f, 0.5f, 5.0f), 22.0f);
    // The inset widens the box to the right and upwards: the left edge stays at (1000 - 800) / 2 =
    // 100, while the width gains 22 and the top rises by 22.
    const auto r = centredWithInset (1000.0f, 713.0f, 800.0f, 0.67f * 713.0f, 22.0f);
    EXPECT_FLOAT_EQ (r.getX(), 100.0f);
    EXPECT_FLOAT_EQ (r.getWidth(), 822.0f);
    EXPECT_NEAR (r.getY(), (713.0f - 0.67f * 713.0f) / 2.0f - 22.0f, 1.0e-3f);
}

TEST (EditorPlacement, BurgerMenuAtTheSmallestEditorKeepsItsBottomEdge)
{
    const auto menu = burgerMenu (502.0f, 358.0f, 5, 0.34336f, 1.0f, 0.05f);
    EXPECT_FLOAT_EQ (menu.getWidth(), 180.0f);
    EXPECT_NEAR (menu.getHeight(), 183.6f, 1.0e-3f);
    const float nominalTop = 0.05f * 358.0f;
    // The share of the height gives a width of about 122.9, below the 180 minimum. The extra
    // height, 1.02 * 57.1 = 58.2, goes above the nominal top of 17.9, so the top is negative here.
    EXPECT_NEAR (nominalTop - menu.getY(), 6.0f * 0.17f * (180.0f - 0.34336f * 358.0f), 1.0e-2f);
    EXPECT_NEAR (menu.getRight(), 502.0f - 3.58f, 1.0e-3f);

    // Nominal width: the top stays at the factor.
    const auto wide = burgerMenu (2000.0f, 1426.0f, 5, 0.34336f, 1.0f, 0.05f);
    EXPECT_NEAR (wide.getY(), 0.05f * 1426.0f, 1.0e-2f);
    // Narrow editor: 0.9 W.
    EXPECT_FLOAT_EQ (burgerMenu (150.0f, 107.0f, 5, 0.34336f, 1.0f, 0.05f).getWidth(), 135.0f);
}

TEST (EditorPlacement, PreferencesHeightFromItsSections)
{
    EXPECT_FLOAT_EQ (preferencesContentHeight (600.0f, {}), 30.0f);
    // Three rows of 32 and two sections of 52.8 on top of the fixed 30 make 231.6.
    EXPECT_NEAR (preferencesContentHeight (600.0f, { 2, 1 }), 30.0f + 3.0f * (27.0f + 5.0f) + 2.0f * 0.088f * 600.0f, 1.0e-3f);
}

TEST (EditorPlacement, PracticeToolsSitOnTheToolbarRow)
{
    const float W = 1000.0f, H = 713.0f, cy = 0.946f * H;
    const auto rec = recordingButtons (W, H, cy);
    EXPECT_EQ (rec.start, rec.stop);
    EXPECT_NEAR (rec.start.getCentreX(), 690.0f, 1.0e-3f);
    EXPECT_NEAR (rec.indicator.getCentreX(), rec.start.getX() + 0.0342f * H / 2.0f, 1.0e-3f);
    EXPECT_NEAR (tunerButton (W, H, cy).getCentre().y, cy, 1.0e-3f);
    EXPECT_NEAR (metronomeButton (W, H, cy).getCentreX(), 809.0f, 1.0e-3f);
    EXPECT_NEAR (tunerPopupSize (W).y, 0.317f * 957.0f, 1.0e-3f);
    EXPECT_NEAR (recordingSecondaryPopup (W, H).getWidth(), 0.578f * W, 1.0e-3f);
    EXPECT_NEAR (metronomeTrainerPopup (W, H).getCentreY(), 0.457f * H, 1.0e-3f);
}

TEST (EditorPlacement, SizeRuleKeepsTheHeightWithinTheDisplay)
{
    struct Case { int width; int areaHeight; int w; int h; };
    // A width of 1500 would need a height near 1070, so the 800 area brings both sides down in
    // proportion.
    for (auto c : { Case { 1000, 800, 1000, 713 }, Case { 1500, 800, 1009, 719 }, Case { 502, 1080, 502, 358 } })
    {
        const auto size = limitedSize (c.width, FamilyEditorRules::aspectRatio, c.areaHeight, false, 0);
        EXPECT_EQ (size.x, c.w) << c.width;
        EXPECT_EQ (size.y, c.h) << c.width;
    }

    // Ableton Live: the parent's height limits it too.
    const auto inLive = limitedSize (1000, FamilyEditorRules::aspectRatio, 1080, true, 500);
    // The height of 713 would fit the 1080 display, so only the parent's 500 can force this
    // result.
    EXPECT_LE (inLive.y, 500);
}

TEST (FamilyEditorRules, StartWidthClampedToThePrimaryDisplay)
{
    EXPECT_EQ (FamilyEditorRules::startWidth (1000, 800), 1000);
    EXPECT_EQ (FamilyEditorRules::startWidth (1500, 800), 1009);
    EXPECT_EQ ((int) (1009 * FamilyEditorRules::aspectRatio), 719);
}

TEST (FamilyEditorRules, MeterDecayAndClipHold)
{
    EXPECT_NEAR (FamilyEditorRules::nextMeterLevel (0.8f, 0.5f), 0.76f, 1.0e-6f);
    EXPECT_FLOAT_EQ (FamilyEditorRules::nextMeterLevel (0.8f, 0.9f), 0.9f);
    EXPECT_FALSE (FamilyEditorRules::clipMarkExpired (1000, 2999));
    // The hold ends at exactly 2000 after the mark, bound included.
    EXPECT_TRUE (FamilyEditorRules::clipMarkExpired (1000, 3000));
    EXPECT_FLOAT_EQ (FamilyEditorRules::ledBackgroundAlpha (23, 47), 0.0f);
    EXPECT_FLOAT_EQ (FamilyEditorRules::ledBackgroundAlpha (47, 47), 1.0f);
}

TEST (FamilyEditorRules, MeterShowsTheLargerOfThePeakAndTheDecayedLevel)
{
    // Peaks between 0.95 of the shown level and the level itself: the meter must not read below them.
    struct Case { float shown, peak, expected; };
    // From 0.8 the decayed level is 0.76: a peak of 0.761 still wins, one of 0.7 does not.
    for (auto c : { Case { 0.8f, 0.78f, 0.78f }, Case { 0.8f, 0.8f, 0.8f }, Case { 0.8f, 0.761f, 0.761f }, Case { 0.8f, 0.7f, 0.76f },
                    Case { 0.0f, 0.0f, 0.0f }, Case { 0.3f, 0.9f, 0.9f } })
        EXPECT_NEAR (FamilyEditorRules::nextMeterLevel (c.shown, c.peak), c.expected, 1.0e-6f) << c.shown << " " << c.peak;

    // A steady tone reads steady: no flicker between the peak and 0.95 of it.
    float shown = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        shown = FamilyEditorRules::nextMeterLevel (shown, 0.5f);
        EXPECT_FLOAT_EQ (shown, 0.5f) << i;
    }
}
