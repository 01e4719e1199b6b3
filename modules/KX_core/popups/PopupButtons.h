#pragma once

#include "KX_core/theme/KXColors.h"
#include "KX_core/theme/KXFonts.h"
#include "KX_core/widgets/FloatPrecisionComponents.h"

/** The round quit button on a pop-up's corner: a red disc with a white cross. */
class PopupQuitButton : public FloatPrecisionTextButton
{
public:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::SharedResourcePointer<PopupColors> colours;
};

/** Looks of the pop-up text button: standard ("CANCEL"), primary ("OK", "Save") and
    destructive ("YES, DELETE"). */
enum class PopupButtonType
{
    standard = 0,
    primary = 1,
    destructive = 2
};

/** The pop-up windows' text button: a face on a dark lower edge that sinks while pressed, with
    its caption in upper case. */
class KXPopupButton : public FloatPrecisionTextButton
{
public:
    KXPopupButton (const juce::String& text, PopupButtonType buttonType);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Switches to the standard look and repaints. */
    virtual void resetStandardStyle();

    juce::Rectangle<float> faceBounds;
    juce::String caption;
    juce::Colour activeFillColour, normalFillColour, disabledFillColour, textColour, disabledTextColour;
    PopupButtonType type = PopupButtonType::standard;

    juce::SharedResourcePointer<PopupColors> colours;
    juce::SharedResourcePointer<PopupFonts> fonts;

private:
    void applyType (PopupButtonType newType);
};
