#pragma once

#include "KX_core/theme/KXColors.h"
#include "KX_core/widgets/FloatPrecisionComponents.h"

/** The pop-up windows' one-line text field (a recording's file name, a preset name): centred text,
    at most 34 characters, bullets for a password. Its owner installs a
    KXPopupTextEditorLookAndFeel on it. */
class KXPopupTextEditor : public FloatPrecisionTextEditor
{
public:
    explicit KXPopupTextEditor (bool password);

    static constexpr int maximumLength = 34;

    juce::SharedResourcePointer<PopupColors> colours;
};

/** Draws the pop-up text field as a black rounded face without an outline. */
class KXPopupTextEditorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KXPopupTextEditorLookAndFeel();

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    juce::SharedResourcePointer<PopupColors> colours;
};
