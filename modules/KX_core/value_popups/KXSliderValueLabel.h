#pragma once

#include "KX_core/widgets/FloatPrecisionComponents.h"
#include "KX_core/theme/KXColors.h"
#include "KX_core/theme/KXFonts.h"

/** The small pop-up that shows a control's value while the control is hovered, pressed, dragged
    or double-clicked. Its owner adds it to the control's parent as a hidden child, sets its size
    (labelWidth, labelHeight, labelGap) and shows, places and hides it. */
class KXSliderValueLabel : public FloatPrecisionComponent,
                           public juce::Timer
{
public:
    /** How long a timed hide waits before the label disappears. */
    static constexpr int timedHideMilliseconds = 400;

    KXSliderValueLabel (juce::Colour textColour, juce::Colour backgroundColour, juce::Colour outlineColour,
                        float fontHeightFactor);
    ~KXSliderValueLabel() override;

    /** Makes the text for value and repaints. */
    virtual void setValue (float value);

    /** The timed hide's end: hides the label. */
    void timerCallback() override;

    void paint (juce::Graphics& g) override;

    /** Hides the label after timedHideMilliseconds unless something cancels it first. */
    void startTimedHide();

    /** Stops a running timed hide; the label stays as it is. */
    void cancelTimedHide();

    std::function<juce::String (float, int)> textFromValue;
    juce::String valueText;
    juce::String suffix;
    bool hidePending = false;
    bool drawOutline = true;
    float labelWidth = 1.0f, labelHeight = 1.0f, labelGap = 1.0f;
    float valueMultiplier = 1.0f;
    bool stripTrailingZero = true;
    int numDecimals = 2;
    float fontHeightFactor;
    juce::SharedResourcePointer<KXFonts> fonts;
    juce::SharedResourcePointer<KXColors> colours;
    juce::Colour textColour, backgroundColour, outlineColour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXSliderValueLabel)
};
