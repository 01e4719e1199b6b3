/*
 * Builds a message pop-up whose OK button closes it through the base class's closeWindow.
 */
#include "KX_core/popups/KXInfoPopupWindow.h"

KXInfoPopupWindow::KXInfoPopupWindow (const juce::String& message)
{
    // Cleared before the window is first shown, so visibilityChanged does not load the logo image.
    drawLogo = false;
    getQuitButton()->setVisible (false);

    label.setText (message, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, (*colours)[1]);
    // A scale of 1 stops the label from squeezing long text horizontally.
    label.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (label);
    addAndMakeVisible (okButton);
    okButton.onClick = [this] { closeWindow(); };
}

void KXInfoPopupWindow::setMessage (const juce::String& message)
{
    label.setText (message, juce::dontSendNotification);
}

// The base's resized sets the button size before calling this. The label ends at 0.68 H, above the
// button centred on 0.8 H.
void KXInfoPopupWindow::placeComponents()
{
    const auto b = localFloatBounds;
    const auto X = b.getX(), Y = b.getY(), W = b.getWidth(), H = b.getHeight();

    label.setBoundsFloat (X + 0.08f * W, Y + 0.3f * H, 0.84f * W, 0.38f * H);
    label.setFont ((*kitFonts)[1].withHeight (0.07f * H));
    okButton.setBoundsFloat (X + W / 2.0f - buttonWidth / 2.0f, Y + 0.8f * H - buttonHeight / 2.0f, buttonWidth, buttonHeight);
}
