/*
 * Styles the pop-up text field in two places: the editor's constructor sets its text limits and
 * colours, and the look-and-feel sets the same colours on itself and paints the face.
 */
#include "KX_core/popups/KXPopupTextEditor.h"

namespace
{
// Component and LookAndFeel each have their own setColour without a shared base, hence two
// overloads; keep their colour indices the same.
void applyPopupTextEditorColours (juce::Component& target, const PopupColors& colours)
{
    target.setColour (juce::TextEditor::textColourId, colours[3]);
    target.setColour (juce::TextEditor::highlightedTextColourId, colours[3]);
    target.setColour (juce::TextEditor::backgroundColourId, colours[4]);
    target.setColour (juce::TextEditor::highlightColourId, colours[5]);
}

void applyPopupTextEditorColours (juce::LookAndFeel& target, const PopupColors& colours)
{
    target.setColour (juce::TextEditor::textColourId, colours[3]);
    target.setColour (juce::TextEditor::highlightedTextColourId, colours[3]);
    target.setColour (juce::TextEditor::backgroundColourId, colours[4]);
    target.setColour (juce::TextEditor::highlightColourId, colours[5]);
}
} // namespace

KXPopupTextEditor::KXPopupTextEditor (bool password)
{
    setIndents (0, 0);
    setJustification (juce::Justification::centred);
    // Limits the length but not which characters may be typed.
    setInputRestrictions (maximumLength);

    if (password)
        setPasswordCharacter ((juce::juce_wchar) 0x2022);

    applyPopupTextEditorColours (static_cast<juce::Component&> (*this), *colours);
}

KXPopupTextEditorLookAndFeel::KXPopupTextEditorLookAndFeel()
{
    applyPopupTextEditorColours (static_cast<juce::LookAndFeel&> (*this), *colours);
}

// Takes the size from the editor, not the arguments. The face is black whatever backgroundColourId
// holds, and a 50 pixel height gives a corner radius of 3.
void KXPopupTextEditorLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    const auto height = (float) editor.getHeight();
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) editor.getWidth(), height, 0.06f * height);
}

// Left empty to suppress the outline the base look-and-feel would draw.
void KXPopupTextEditorLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}
