#pragma once

#include "KX_core/popups/KXPopupWindow.h"
#include "KX_core/widgets/KXWrappedText.h"

/** Tells the player, over the editor, that changed settings are not being kept: which file and
    why, with an amber rule over the headline as the other warnings have. Shown once a session by
    the editor; closed with its button, while the settings page goes on saying it. */
class SettingsNotSavedNotice : public KXPopupWindow
{
public:
    SettingsNotSavedNotice();

    /** Where and why, as the settings store words it. */
    void setProblem (const juce::String& whereAndWhy);

    /** The notice's height for this width, with every line of its text. */
    float heightFor (float width) const;

    void paint (juce::Graphics&) override;
    void placeComponents() override;

    static const juce::String headlineText, consequenceText;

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
