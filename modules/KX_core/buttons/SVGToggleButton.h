#pragma once

#include "KX_core/buttons/KXTooltipConnectedButtons.h"

/** A toggle drawn from two SVG resources: the "on" picture while hovered or pressed, the "off"
    picture otherwise (the toggle state does not change the picture). */
class SVGToggleButton : public KXTooltipConnectedToggleButton
{
public:
    SVGToggleButton (juce::String name, const juce::String& offSvgName, const juce::String& onSvgName);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    std::unique_ptr<juce::Drawable> offDrawable;
    std::unique_ptr<juce::Drawable> onDrawable;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SVGToggleButton)
};
