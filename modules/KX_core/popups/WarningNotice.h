#pragma once

#include "KX_core/popups/KXPopupWindow.h"
#include "KX_core/widgets/KXWrappedText.h"

/** A warning over the editor: a headline with an amber rule above it, what happened in detail,
    what follows for the player, and an OK button that closes it. Its height follows its text. */
class WarningNotice : public KXPopupWindow
{
public:
    WarningNotice (const juce::String& headlineText, const juce::String& consequenceText);

    /** What happened, as the caller words it. */
    void setDetails (const juce::String& text);

    /** The notice's height for this width, with every line of its text. */
    float heightFor (float width) const;

    void paint (juce::Graphics&) override;
    void placeComponents() override;

    KXWrappedText headline, details, consequence;
    KXPopupButton okButton { "OK", PopupButtonType::primary };
    juce::SharedResourcePointer<KXFonts> kitFonts;

private:
    struct Metrics
    {
        float margin, headlineSize, textSize, gap;
    };
    /** Sizes follow the notice's width, so the text wraps the same at every editor size. */
    static Metrics metricsFor (float width) noexcept;
    juce::Font headlineFont (float width) const;
    juce::Font textFont (float width) const;
};
