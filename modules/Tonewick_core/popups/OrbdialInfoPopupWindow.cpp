#include "Tonewick_core/popups/OrbdialInfoPopupWindow.h"

OrbdialInfoPopupWindow::OrbdialInfoPopupWindow (juce::StringRef message)
{
    drawLogo = false;
    getQuitButton()->setVisible (false);

    messageLabel.setText (juce::String (message), juce::dontSendNotification);
    addAndMakeVisible (messageLabel);
    addChildComponent (detailLabel);
    addAndMakeVisible (okButton);
    okButton.onClick = [this] { closeWindow(); };
}

void OrbdialInfoPopupWindow::placeComponents()
{
    const auto b = localFloatBounds;
    const auto labelHeight = 0.12f * b.getHeight();

    messageLabel.setBoundsFloat (b.getX(), b.getY() + 0.24f * b.getHeight(), b.getWidth(), labelHeight);
    messageLabel.setFont ((*familyFonts)[1].withHeight (labelHeight));

    // Up to two lines of the reason between the message and the button.
    const auto detailHeight = 0.07f * b.getHeight();
    detailLabel.setBoundsFloat (b.getX() + 0.06f * b.getWidth(), b.getY() + 0.38f * b.getHeight(), 0.88f * b.getWidth(),
                                2.2f * detailHeight);
    detailLabel.setFont ((*familyFonts)[1].withHeight (detailHeight));
    detailLabel.setMinimumHorizontalScale (0.8f);

    okButton.setBoundsFloat (b.getX() + b.getWidth() / 2.0f - buttonWidth / 2.0f,
                             b.getY() + 0.7f * b.getHeight() - buttonHeight / 2.0f, buttonWidth, buttonHeight);
}

void OrbdialInfoPopupWindow::setMessage (const juce::String& message, const juce::String& detail)
{
    messageLabel.setText (message, juce::dontSendNotification);
    detailLabel.setText (detail, juce::dontSendNotification);
    detailLabel.setVisible (detail.isNotEmpty());
}
