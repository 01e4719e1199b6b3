#pragma once

#include "KX_core/widgets/FloatPrecisionComponents.h"

/** Text wrapped at the component's width and drawn from its top, whole: nothing is squeezed,
    cut or elided. The owner asks heightFor before placing it, so messages of any length (a long
    path, several files) keep every line. */
class KXWrappedText : public FloatPrecisionComponent
{
public:
    KXWrappedText();

    void setText (const juce::String& newText);
    juce::String getText() const { return text; }
    void setFont (const juce::Font& newFont);
    void setColour (juce::Colour newColour);
    void setJustification (juce::Justification newJustification);

    /** The height the text needs at this width, to the next whole pixel. */
    float heightFor (float width) const { return heightFor (text, font, width); }
    static float heightFor (const juce::String& text, const juce::Font& font, float width);

    void paint (juce::Graphics&) override;

private:
    static juce::TextLayout layout (const juce::String& text, const juce::Font& font, juce::Colour colour,
                                    juce::Justification justification, float width);

    juce::String text;
    juce::Font font;
    juce::Colour colour { juce::Colours::white };
    juce::Justification justification { juce::Justification::topLeft };
};
