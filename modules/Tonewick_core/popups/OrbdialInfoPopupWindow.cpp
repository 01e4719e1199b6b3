/*
 * Builds a message box whose optional detail text shrinks to fit the space between message and
 * button. Setting a message stores the texts and then repeats the layout, which searches for a
 * font height by trial typesetting.
 */
#include "Tonewick_core/popups/OrbdialInfoPopupWindow.h"

OrbdialInfoPopupWindow::OrbdialInfoPopupWindow (juce::StringRef message)
{
    drawLogo = false;
    getQuitButton()->setVisible (false);

    messageLabel.setText (juce::String (message), juce::dontSendNotification);
    addAndMakeVisible (messageLabel);
    // Added hidden, since the constructor has no detail text; setMessage() decides its visibility.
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

    // The whole reason between the message and the button: a long one in smaller type, never cut.
    const auto buttonTop = b.getY() + 0.7f * b.getHeight() - buttonHeight / 2.0f;
    // In a window 300 high, the message spans 72 to 108, the detail starts at 114 and the button
    // is centred on 210.
    const auto detailTop = b.getY() + 0.38f * b.getHeight();
    detailLabel.setBoundsFloat (b.getX() + 0.06f * b.getWidth(), detailTop, 0.88f * b.getWidth(),
                                juce::jmax (1.0f, buttonTop - detailTop - 0.02f * b.getHeight()));
    // Stops the text being squeezed horizontally. This and the bounds must be set before
    // fittingHeight(), which measures with both.
    detailLabel.setMinimumHorizontalScale (1.0f);
    detailLabel.setFont ((*familyFonts)[1].withHeight (fittingHeight (detailLabel, (*familyFonts)[1], 0.07f * b.getHeight())));

    okButton.setBoundsFloat (b.getX() + b.getWidth() / 2.0f - buttonWidth / 2.0f,
                             b.getY() + 0.7f * b.getHeight() - buttonHeight / 2.0f, buttonWidth, buttonHeight);
}

void OrbdialInfoPopupWindow::setMessage (const juce::String& message, const juce::String& detail)
{
    messageLabel.setText (message, juce::dontSendNotification);
    detailLabel.setText (detail, juce::dontSendNotification);
    detailLabel.setVisible (detail.isNotEmpty());
    // The detail's font height depends on its text, so new text needs a new layout.
    placeComponents();
}

bool OrbdialInfoPopupWindow::showsWholeText (const juce::Label& label, const juce::Font& font)
{
    // As a label draws its text: as many lines as the font's height fits in, cut with an ellipsis.
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds()).toFloat();
    const auto text = label.getText();
    juce::GlyphArrangement glyphs;
    // An area 35 high with a font of 10 allows three lines; jmax keeps at least one.
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), label.getJustificationType(),
                          juce::jmax (1, (int) (area.getHeight() / font.getHeight())), label.getMinimumHorizontalScale());

    int shown = 0;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        shown += glyphs.getGlyph (i).isWhitespace() ? 0 : 1;

    // Whitespace is left out of both counts because typesetting may drop it at line breaks. The
    // bottom edge gets one pixel of tolerance.
    return shown == text.removeCharacters (" \t\r\n").length()
           && glyphs.getBoundingBox (0, -1, true).getBottom() <= area.getBottom() + 1.0f;
}

float OrbdialInfoPopupWindow::fittingHeight (const juce::Label& label, const juce::Font& font, float preferredHeight)
{
    auto height = preferredHeight;

    // Each try is 6% smaller, for instance 21, 19.74, 18.56. The limit of 6 ends the search, and a
    // preferred height at or below it is returned unchanged.
    while (height > 6.0f && ! showsWholeText (label, font.withHeight (height)))
        height *= 0.94f;

    return height;
}
