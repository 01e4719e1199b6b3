#pragma once

#include "KX_core/widgets/FloatPrecisionComponents.h"

/** Float-precision text button whose hover handling is its own (the kit's tooltips hook in here);
    it passes enter and exit on to juce::Button. */
class KXTooltipConnectedTextButton : public FloatPrecisionTextButton
{
public:
    void mouseEnter (const juce::MouseEvent& e) override { juce::Button::mouseEnter (e); }
    void mouseExit (const juce::MouseEvent& e) override { juce::Button::mouseExit (e); }
};

/** Float-precision toggle button whose hover handling is its own; see KXTooltipConnectedTextButton. */
class KXTooltipConnectedToggleButton : public FloatPrecisionToggleButton
{
public:
    void mouseEnter (const juce::MouseEvent& e) override { juce::Button::mouseEnter (e); }
    void mouseExit (const juce::MouseEvent& e) override { juce::Button::mouseExit (e); }
};
