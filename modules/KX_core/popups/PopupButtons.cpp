/*
 * Paints the pop-ups' quit button and text button with colours from a shared table. Applying a
 * type copies five neighbouring entries into the text button's own fields; painting then picks
 * among those copies by enabled, hover and pressed state.
 */
#include "KX_core/popups/PopupButtons.h"

void PopupQuitButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = localFloatBounds;
    g.setColour ((*colours)[down ? 7 : (highlighted ? 8 : 9)]);
    g.fillEllipse (b);

    // In a 100 by 100 button the cross's ends lie about 27 from the centre, inside the disc's
    // radius of 50.
    const auto x0 = b.getX() + 0.31f * b.getWidth(), x1 = b.getX() + 0.69f * b.getWidth();
    const auto y0 = b.getY() + 0.31f * b.getHeight(), y1 = b.getY() + 0.69f * b.getHeight();
    const auto thickness = 0.04f * b.getWidth();

    g.setColour (juce::Colours::white);
    g.drawLine (x0, y0, x1, y1, thickness);
    g.drawLine (x0, y1, x1, y0, thickness);
}

KXPopupButton::KXPopupButton (const juce::String& text, PopupButtonType buttonType)
{
    setName (text);
    caption = text;
    applyType (buttonType);
}

void KXPopupButton::applyType (PopupButtonType newType)
{
    type = newType;

    // Start of the type's five colours: primary reads entries 15 to 19. A value outside the enum
    // leaves -1 and gets transparent colours.
    int first = -1;
    switch (newType)
    {
        case PopupButtonType::standard: first = 10; break;
        case PopupButtonType::primary: first = 15; break;
        case PopupButtonType::destructive: first = 20; break;
        default: break;
    }

    if (first < 0)
    {
        activeFillColour = normalFillColour = disabledFillColour = textColour = disabledTextColour = juce::Colour();
        return;
    }

    activeFillColour = (*colours)[first];
    normalFillColour = (*colours)[first + 1];
    disabledFillColour = (*colours)[first + 2];
    textColour = (*colours)[first + 3];
    disabledTextColour = (*colours)[first + 4];
}

void KXPopupButton::resetStandardStyle()
{
    applyType (PopupButtonType::standard);
    repaint();
}

void KXPopupButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = localFloatBounds;
    const auto r = 0.06f * b.getHeight();
    const auto d = 0.03f * b.getHeight();

    // At a height of 100, d is 3: the face is 97 high and starts at 0, or at 3 while pressed. The
    // dark edge fills 88 to 100, so 3 of it show below the raised face.
    faceBounds = { b.getX(), b.getY() + (down ? d : 0.0f), b.getWidth(), b.getHeight() - d };

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle ({ b.getX(), b.getBottom() - 4.0f * d, b.getWidth(), 4.0f * d }, r);

    g.setColour (! isEnabled() ? disabledFillColour : ((highlighted || down) ? activeFillColour : normalFillColour));
    g.fillRoundedRectangle (faceBounds, r);

    g.setColour (isEnabled() ? textColour : disabledTextColour);
    g.setFont ((*fonts)[1].withHeight (0.45f * b.getHeight()));
    g.drawText (caption.toUpperCase(), faceBounds, juce::Justification::centred, true);
}
