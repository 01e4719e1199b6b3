/*
 * Lays the text out afresh for each measurement and each paint through one shared function, so the
 * reported height and the drawn lines follow the same wrapping. The setters only store a value and
 * request a repaint; after a change of text or font the owner must ask heightFor again and place
 * the component anew.
 */
#include "KX_core/widgets/KXWrappedText.h"

KXWrappedText::KXWrappedText()
{
    // Clicks pass through to whatever lies beneath the text.
    setInterceptsMouseClicks (false, false);
}

void KXWrappedText::setText (const juce::String& newText)
{
    text = newText;
    setTitle (text);
    repaint();
}

void KXWrappedText::setFont (const juce::Font& newFont)
{
    font = newFont;
    repaint();
}

void KXWrappedText::setColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void KXWrappedText::setJustification (juce::Justification newJustification)
{
    justification = newJustification;
    repaint();
}

juce::TextLayout KXWrappedText::layout (const juce::String& text, const juce::Font& font, juce::Colour colour,
                                        juce::Justification justification, float width)
{
    juce::AttributedString attributed;
    attributed.append (text, font, colour);
    attributed.setJustification (justification);
    attributed.setWordWrap (juce::AttributedString::byWord);

    juce::TextLayout result;
    // A component not yet placed has a float width of 0, which is raised to 1 here.
    result.createLayout (attributed, juce::jmax (1.0f, width));
    return result;
}

float KXWrappedText::heightFor (const juce::String& text, const juce::Font& font, float width)
{
    // Colour and justification do not affect the height, so placeholders serve; 30.2 becomes 31.
    return text.isEmpty() ? 0.0f : std::ceil (layout (text, font, {}, juce::Justification::topLeft, width).getHeight());
}

void KXWrappedText::paint (juce::Graphics& g)
{
    const auto area = localFloatBounds;
    layout (text, font, colour, justification, area.getWidth()).draw (g, area);
}
