/*
 * Paints and sizes the small controls of the preset bar: caption buttons, menu-entry buttons, the
 * closing cross, the name editor and the wrapper that carries a component into a pop-up menu.
 * Colours and fonts come by index from tables held through juce::SharedResourcePointer, so
 * reordering a table recolours these controls. The caption button and the cross measure themselves
 * from the float bounds, while the menu parts leave drawing and sizing to the look and feel.
 */
#include "KX_core/presets/PresetManagerControls.h"

//==============================================================================
PresetManagerPopupWindowButton::PresetManagerPopupWindowButton (juce::String caption)
{
    setName (caption);
    setWantsKeyboardFocus (true);
}

PresetManagerPopupWindowButton::PresetManagerPopupWindowButton (juce::String caption, juce::Colour colour)
    : PresetManagerPopupWindowButton (std::move (caption))
{
    hasCustomColour = true;
    customColour = colour;
}

void PresetManagerPopupWindowButton::setColor (juce::Colour colour)
{
    hasCustomColour = true;
    customColour = colour;
    repaint();
}

void PresetManagerPopupWindowButton::resetNoColor()
{
    hasCustomColour = false;
    repaint();
}

void PresetManagerPopupWindowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& colours = *popupColours;
    // The integer bounds stand in while the float bounds are empty.
    const auto area = localFloatBounds.isEmpty() ? getLocalBounds().toFloat() : localFloatBounds;
    const auto h = area.getHeight();
    const auto enabled = isEnabled();

    juce::Colour fill;

    // Disabled wins over hover and press, which share one shade. An enabled custom button takes
    // table entry 15 or 16, so customColour is not read then.
    if (hasCustomColour)
        fill = ! enabled ? customColour.withMultipliedBrightness (0.3f).withAlpha (0.7f)
                         : colours[(highlighted || down) ? 15 : 16];
    else
        fill = ! enabled ? colours[12] : colours[(highlighted || down) ? 10 : 11];

    g.setColour (fill);
    g.fillRoundedRectangle (area, 0.15f * h);

    g.setColour (hasCustomColour ? colours[enabled ? 18 : 19] : colours[enabled ? 13 : 14]);
    // Text and corners scale with the height: a button 40 high gets text 18 high and corners of
    // radius 6.
    g.setFont ((*popupFonts)[1].withHeight (0.45f * h));
    g.drawText (getName(), area, juce::Justification::centred, true);
}

//==============================================================================
PresetManagerDropdownButton::PresetManagerDropdownButton (juce::String name, juce::String text)
    : juce::TextButton (std::move (name)), txt (std::move (text))
{
}

void PresetManagerDropdownButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // Widens the drawing area past both sides of the button, where it is clipped. At height 38 the
    // inset is 2.66 cut to 2, so x becomes -2 and the width grows by 4.
    const auto inset = (int) (0.07f * (float) getHeight());
    auto area = getLocalBounds();
    area = area.withX (area.getX() - inset).withWidth (juce::jmax (0, area.getWidth() + 2 * inset));

    // Drawn as active, unticked and without a sub-menu arrow, whatever the state of the menu item
    // around it.
    getLookAndFeel().drawPopupMenuItem (g, area, false, true, highlighted, false, false, txt, {}, nullptr, nullptr);
}

//==============================================================================
PresetManagerQuitButton::PresetManagerQuitButton()
{
    setName ("quit");
    setButtonText ({});
}

void PresetManagerQuitButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& colours = *presetColours;
    const auto area = localFloatBounds.isEmpty() ? getLocalBounds().toFloat() : localFloatBounds;
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    juce::Colour cross = colours[6];

    // A pressed button is usually hovered too, so the inner choice tests down first.
    if (down || highlighted)
    {
        g.setColour (colours[down ? 1 : 2].withAlpha (0.8f));
        g.fillRoundedRectangle (area, 0.2f * h);
        cross = colours[5];
    }

    g.setColour (cross);
    g.drawLine (x + 0.31f * w, y + 0.31f * h, x + 0.69f * w, y + 0.69f * h, 1.0f);
    g.drawLine (x + 0.31f * w, y + 0.69f * h, x + 0.69f * w, y + 0.31f * h, 1.0f);
}

//==============================================================================
PresetTextEditor::PresetTextEditor (bool isPassword)
{
    setIndents (0, 0);
    setJustification (juce::Justification::centred);

    if (isPassword)
        setPasswordCharacter ((juce::juce_wchar) 0x2022);

    setInputRestrictions (maximumLength);

    const auto& colours = *presetColours;
    setColour (juce::TextEditor::textColourId, colours[5]);
    // Selected text keeps the colour of normal text; only the background behind it changes.
    setColour (juce::TextEditor::highlightedTextColourId, colours[5]);
    setColour (juce::TextEditor::backgroundColourId, colours[3]);
    setColour (juce::TextEditor::highlightColourId, colours[4]);
}

//==============================================================================
namespace KX_Core
{
PresetButtonComponentWrapper::PresetButtonComponentWrapper (juce::Component& content, juce::ComboBox* owner)
    : juce::PopupMenu::CustomComponent (true), ownerComboBox (owner)
{
    // Adding a component as a child takes it away from its former parent, so one content component
    // can sit in only one wrapper at a time.
    addAndMakeVisible (content);
    setWantsKeyboardFocus (true);
}

void PresetButtonComponentWrapper::resized()
{
    // There is no child left once content has moved to another wrapper, hence the check.
    if (auto* first = getChildComponent (0))
        first->setBounds (getLocalBounds());
}

void PresetButtonComponentWrapper::getIdealSize (int& width, int& height)
{
    // The height is read each time the menu asks, so the combo box must outlive this wrapper.
    // Without one, 38 is used.
    const auto standardHeight = ownerComboBox != nullptr ? ownerComboBox->getHeight() : 38;
    getLookAndFeel().getIdealPopupMenuItemSize ("SAVE AS...", false, standardHeight, width, height);
}
} // namespace KX_Core
