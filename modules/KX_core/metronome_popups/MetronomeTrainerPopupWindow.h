#pragma once

#include "KX_core/metronome_popups/MetronomeWidgets.h"
#include "KX_core/popups/KXPopupWindow.h"
#include "KX_core/widgets/OpalineLabel.h"

#include <functional>

/** The speed trainer's settings: "INCREASE SPEED BY [n] BPM EVERY [m] BAR(S)" and an on/off
    tick. Closed by its owner (no quit button). */
class MetronomeTrainerPopupWindow : public KXPopupWindow
{
public:
    MetronomeTrainerPopupWindow();

    void setAccessibilityTexts();
    void setLambdas();
    /** Enables and colours the controls after the tick's state. */
    void refreshLook();
    void addComponents() override;
    void placeComponents() override;
    void paint (juce::Graphics&) override;

    std::function<void (int)> jumpValueChanged = [] (int) {};
    std::function<void (int)> intervalValueChanged = [] (int) {};
    std::function<void (bool)> isOnValueChanged = [] (bool) {};

    juce::SharedResourcePointer<MetronomeFonts> metronomeFonts;
    juce::SharedResourcePointer<MetronomeColors> metronomeColours;

    MetronomeVerticalTextSlider jumpSlider { 1, 99, 10, 2 };
    MetronomeVerticalTextSlider intervalSlider { 1, 50, 1, 2 };
    OpalineLabel firstLabel { "firstLabel", "INCREASE SPEED BY", juce::Justification::left };
    OpalineLabel secondLabel { "secondLabel", "BPM EVERY", juce::Justification::left };
    OpalineLabel thirdLabel { "thirdLabel", "BAR(S)", juce::Justification::left };
    OpalineCentredLabel jumpValueLabel { "firstLabel", "-" };
    OpalineCentredLabel intervalValueLabel { "secondLabel", "-" };
    MetronomeTrainerTickToggleButton enableTick;
};
