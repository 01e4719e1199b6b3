/*
 * Stacks three texts and the OK button down the notice, with text sizes and spacing derived from
 * its width. heightFor adds up the same margins, gaps and text heights that placeComponents steps
 * through, so the two must change together, or the last text and the button collide or drift
 * apart.
 */
#include "KX_core/popups/WarningNotice.h"

namespace
{
const juce::Colour amber { 0xffe0a030 };
} // namespace

WarningNotice::WarningNotice (const juce::String& headlineText, const juce::String& consequenceText)
{
    drawLogo = false;
    getQuitButton()->setVisible (false);
    setTitle (headlineText);

    headline.setText (headlineText);
    consequence.setText (consequenceText);

    for (auto* text : { &headline, &details, &consequence })
    {
        text->setColour ((*colours)[1]);
        addAndMakeVisible (*text);
    }

    addAndMakeVisible (okButton);
    okButton.onClick = [this] { closeWindow(); };
}

void WarningNotice::setDetails (const juce::String& text)
{
    details.setText (text);
    setDescription (text);
    // New details can wrap to another number of lines, which moves the consequence below them, so
    // a new layout is asked for.
    resized();
}

WarningNotice::Metrics WarningNotice::metricsFor (float width) noexcept
{
    // At a width of 500: margin 35, headline 22.5, text 15 and gap 15.
    return { 0.07f * width, 0.045f * width, 0.03f * width, 0.03f * width };
}

juce::Font WarningNotice::headlineFont (float width) const
{
    return (*kitFonts)[0].withHeight (metricsFor (width).headlineSize);
}

juce::Font WarningNotice::textFont (float width) const
{
    return (*kitFonts)[2].withHeight (metricsFor (width).textSize);
}

float WarningNotice::heightFor (float width) const
{
    const auto m = metricsFor (width);
    const float textWidth = width - 2.0f * m.margin;
    // The strip kept for the button, 50 at a width of 500; placeComponents centres okButton in it.
    const float button = 0.1f * width;

    return m.margin + KXWrappedText::heightFor (headline.getText(), headlineFont (width), textWidth) + m.gap
           + KXWrappedText::heightFor (details.getText(), textFont (width), textWidth) + m.gap
           + KXWrappedText::heightFor (consequence.getText(), textFont (width), textWidth) + m.gap + button + m.margin;
}

void WarningNotice::paint (juce::Graphics& g)
{
    KXPopupWindow::paint (g);

    // An amber rule just above the headline, as on the other warnings.
    const auto w = getContentArea().getWidth();
    g.setColour (amber);
    // localFloatBounds is relative to the headline itself, so the headline's position is added to
    // reach the notice's coordinates. The rule is 4 thick at a width of 1000 and at least 2 on a
    // narrow notice.
    g.fillRect (juce::Rectangle<float> (headline.localFloatBounds.getX() + (float) headline.getX(), (float) headline.getY() - 0.02f * w,
                                        0.25f * w, juce::jmax (2.0f, 0.004f * w)));
}

void WarningNotice::placeComponents()
{
    const auto b = getContentArea();
    const float w = b.getWidth();
    const auto m = metricsFor (w);
    const float x = b.getX() + m.margin, textWidth = w - 2.0f * m.margin;

    // Fonts come first: the heights measured below depend on them.
    headline.setFont (headlineFont (w));
    details.setFont (textFont (w));
    consequence.setFont (textFont (w));

    auto y = b.getY() + m.margin;

    for (auto* text : { &headline, &details, &consequence })
    {
        const auto h = text->heightFor (textWidth);
        text->setBoundsFloat (x, y, textWidth, h);
        y += h + m.gap;
    }

    okButton.setBoundsFloat (b.getCentreX() - 0.5f * buttonWidth, b.getBottom() - m.margin - 0.05f * w - 0.5f * buttonHeight, buttonWidth,
                             buttonHeight);
}
