#include "Tonewick_core/popups/OrbdialInfoPopupWindow.h"

OrbdialInfoPopupWindow::OrbdialInfoPopupWindow (juce::StringRef message)
{
    drawLogo = false;
    getQuitButton()->setVisible (false);

    messageLabel.setText (juce::String (message), juce::dontSendNotification);
    addAndMakeVisible (messageLabel);
    addAndMakeVisible (okButton);
    okButton.onClick = [this] { closeWindow(); };
}

void OrbdialInfoPopupWindow::placeComponents()
{
    const auto b = localFloatBounds;
    const auto labelHeight = 0.12f * b.getHeight();

    messageLabel.setBoundsFloat (b.getX(), b.getY() + 0.24f * b.getHeight(), b.getWidth(), labelHeight);
    messageLabel.setFont ((*familyFonts)[1].withHeight (labelHeight));

    okButton.setBoundsFloat (b.getX() + b.getWidth() / 2.0f - buttonWidth / 2.0f,
                             b.getY() + 0.7f * b.getHeight() - buttonHeight / 2.0f, buttonWidth, buttonHeight);
}
