#pragma once

#include "KX_core/value_popups/PopupLabelSlider.h"

/** The editor's input and output level faders: only the handle is drawn (the track belongs to the
    background), lit while the mouse is over it; the value label follows the handle. */
class HorizontalFader : public PopupLabelSlider
{
public:
    explicit HorizontalFader (const juce::String& name);

    void paint (juce::Graphics& g) override;
    void placeValueLabel() override;

    /** The handle's square for the value's proportion of travel, in the fader's own coordinates. */
    juce::Rectangle<float> handleArea();

    juce::Image handleImage;
    juce::Image hoverHandleImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalFader)
};
