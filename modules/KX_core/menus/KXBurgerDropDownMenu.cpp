/*
 * Lays out and paints a column of equally high rows inside a shadowed, rounded frame. getButtons()
 * decides which rows exist and in what order, and the constructor, resized() and paint() all work
 * from it, so the rows and the bars between them agree. Each row caches its background path in its
 * own resized(), which therefore has to run again after its corner settings change. The products
 * icon is fetched only when the menu becomes visible.
 */
#include "KX_core/menus/KXBurgerDropDownMenu.h"

#include "KX_core/assets/KXImageAssets.h"

KXMenuTextButton::KXMenuTextButton (juce::String textToShow)
    : text (std::move (textToShow))
{
    // paintButton() draws the constant text member, so a later setButtonText() does not change the
    // visible caption.
    setButtonText (text);
    setWantsKeyboardFocus (true);
    background.preallocateSpace (22);
}

void KXMenuTextButton::resized()
{
    const auto b = localFloatBounds;
    // The path depends on the corner flags and cornerSize as well as the bounds; changing those
    // shows only after another call of resized().
    background.clear();
    background.addRoundedRectangle (b.getX(), b.getY(), b.getWidth(), b.getHeight(), cornerSize, cornerSize,
                                    roundTopCorners, roundTopCorners, roundBottomCorners, roundBottomCorners);
    // This is the centre line of the icon. With w = 200 and h = 40 from x = 0 it is 180, and the
    // 17-wide icon spans 171.5 to 188.5, clear of the caption box, which ends at 160.
    textEndX = b.getX() + 0.9f * b.getWidth();
}

void KXMenuTextButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = localFloatBounds;
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    // A row that is neither pressed nor highlighted paints no background, and the menu's own fill
    // shows through.
    if (down)
    {
        g.setColour (juce::Colour (70, 70, 70).withAlpha (0.8f));
        g.fillPath (background);
    }
    else if (highlighted)
    {
        g.setColour (juce::Colour (50, 50, 50).withAlpha (0.8f));
        g.fillPath (background);
    }

    g.setColour (juce::Colour (230, 230, 230));
    g.setFont ((*fonts)[2].withHeight (0.45f * h));
    g.drawText (text, juce::Rectangle<float> (x + 0.1f * w, y, 0.7f * w, h).toNearestIntEdges(),
                juce::Justification::centredLeft, true);

    if (showDot)
    {
        const float d = 0.23f * h;
        g.setColour (juce::Colour (248, 13, 27));
        g.fillEllipse (x + 0.028f * w, y + 0.5f * (h - d), d, d);
    }

    if (showIcon && icon.isValid())
    {
        const float s = 0.425f * h;
        g.drawImage (icon, { textEndX - 0.5f * s, y + 0.5f * (h - s), s, s }, juce::RectanglePlacement::stretchToFit);
    }
}

//==============================================================================
KXBurgerDropDownMenu::KXBurgerDropDownMenu (bool standalone, bool gate)
    : isStandalone (standalone), hasGate (gate)
{
    setAccessibilityTexts();

    // Without a gate the gate button exists as a member but is not added as a child.
    for (auto* button : getButtons())
        addAndMakeVisible (button);

    settingsButton.roundTopCorners = true;
    // The flag alone changes no bounds, so the path is rebuilt by hand.
    settingsButton.resized();

    productsButton.showIcon = true;
    productsButton.roundBottomCorners = true;
    productsButton.resized();
}

void KXBurgerDropDownMenu::visibilityChanged()
{
    // Taken when the menu is first opened, not when the editor opens.
    if (isVisible() && ! productsButton.icon.isValid())
    {
        productsButton.icon = getKXImageFromAssets ("MainMenu");
        productsButton.resized();
    }
}

std::vector<KXMenuTextButton*> KXBurgerDropDownMenu::getButtons()
{
    // With a gate there are five rows, otherwise four. Settings must stay first and products last,
    // since the constructor rounds the outer corners of those two.
    std::vector<KXMenuTextButton*> buttons { &settingsButton };

    if (hasGate)
        buttons.push_back (&gateButton);

    buttons.insert (buttons.end(), { &manualButton, &aboutButton, &productsButton });
    return buttons;
}

void KXBurgerDropDownMenu::setAccessibilityTexts()
{
    const auto& names = *componentNames;

    if (isStandalone)
        names[KXComponentNames::settings].applyTo (settingsButton);

    if (hasGate)
        names[KXComponentNames::gateSettings].applyTo (gateButton);

    names[KXComponentNames::seeOurProducts].applyTo (productsButton);
    names[KXComponentNames::userManual].applyTo (manualButton);
    names[KXComponentNames::about].applyTo (aboutButton);
}

void KXBurgerDropDownMenu::resized()
{
    const auto b = localFloatBounds;
    const float W = b.getWidth(), H = b.getHeight();
    margin = 0.02f * H;
    const float ih = H - 2.0f * margin;
    // Set before the loop because each button takes its corner size before its bounds, and its
    // resized() builds the path from it.
    cornerSize = 0.025f * ih;

    const auto buttons = getButtons();
    const float n = (float) buttons.size();

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        buttons[i]->cornerSize = cornerSize;
        // With H = 200 the margin is 4 and 192 remain, so five rows are 38.4 high each.
        buttons[i]->setBoundsFloat (b.getX() + margin, b.getY() + margin + (float) i * ih / n, W - 2.0f * margin, ih / n);
    }
}

void KXBurgerDropDownMenu::paint (juce::Graphics& g)
{
    const auto b = localFloatBounds;
    const float W = b.getWidth(), H = b.getHeight();
    const float a = 0.2f * margin;

    g.setColour (juce::Colours::black.withAlpha (0.05f));

    // Four faint rectangles, each inset a little further, overlap into a soft shadow that darkens
    // inwards. A margin of 4 gives insets of 0, 0.8, 1.6 and 2.4.
    for (int k = 0; k < 4; ++k)
    {
        const auto r = b.reduced ((float) k * a);
        g.fillRoundedRectangle (r, 0.015f * r.getHeight());
    }

    // Replaces the value from resized() for the frame only; the buttons hold their own copies.
    cornerSize = 0.015f * (H - 6.0f * a);
    // One pixel larger on each side than the fill drawn after it, which leaves a thin border
    // visible.
    const auto frame = b.reduced (margin - 1.0f);
    g.setColour (juce::Colour (94, 94, 94));
    g.fillRoundedRectangle (frame.withSize (juce::jmax (0.0f, frame.getWidth()), juce::jmax (0.0f, frame.getHeight())), cornerSize);
    g.setColour (juce::Colour (39, 40, 43));
    g.fillRoundedRectangle (b.reduced (margin), cornerSize);

    const auto n = (int) getButtons().size();
    const float ih = H - 2.0f * margin;
    const float barW = 0.8f * W, barH = 0.007f * H;
    g.setColour (juce::Colour (65, 65, 65));

    // Starts at 1 so that bars lie only between rows, n - 1 in all. The row pitch has to match the
    // one in resized().
    for (int i = 1; i < n; ++i)
    {
        const float cy = b.getY() + margin + (float) i * ih / (float) n;
        g.fillRoundedRectangle (b.getX() + 0.5f * (W - barW), cy - 0.5f * barH, barW, barH, 0.5f * barH);
    }
}
