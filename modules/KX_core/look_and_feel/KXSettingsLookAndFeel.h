#pragma once

#include "KX_core/theme/KXColors.h"
#include "KX_core/theme/KXFonts.h"
#include "KX_core/widgets/FloatPrecisionComponents.h"

/** The settings windows' look: flat dark rounded buttons that sink onto their shadow when
    pressed, square ticks, dark menus and combo boxes with a caret, and the seven-segment input
    level meter of the audio-device panel. Each settings component owns one and installs it on
    itself. Colours and fonts come from the core kit's shared tables. */
class KXSettingsLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KXSettingsLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool, bool, bool) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                            bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    /** Seven segments; as many are lit as litLevelMeterSegments gives, so silence lights the first. */
    void drawLevelMeter (juce::Graphics&, int width, int height, float level) override;

    juce::SharedResourcePointer<KXFonts> fonts;
    juce::SharedResourcePointer<KXColors> colours;

private:
    juce::Font mediumFont() const { return (*fonts)[1]; }
    juce::Font regularFont() const { return (*fonts)[2]; }
    juce::Font lightFont() const { return (*fonts)[3]; }
};

/** The settings page's tick: a square, filled when on and outlined when off. Keeps JUCE's toggle
    behaviour (radio groups included). */
class KXSettingsTickToggleButton : public FloatPrecisionToggleButton
{
public:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::SharedResourcePointer<KXColors> colours;
};
