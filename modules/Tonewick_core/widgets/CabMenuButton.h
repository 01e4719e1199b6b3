#pragma once

#include "KX_core/widgets/FloatPrecisionComponents.h"

/** The editor's cabinet button: a picture of the chosen cabinet (or of no cabinet, or of a user's
    impulse response), lit while hovered. The impulse-response combo box lies over it and opens
    the cabinet menu. */
class CabMenuButton : public FloatPrecisionComponent
{
public:
    /** cabState values the editor writes. */
    enum CabState : int { firstCab = 0, cabOff = 1, customImpulseResponse = 2, secondCab = 3, thirdCab = 4 };

    static constexpr int numDrawables = 10;

    CabMenuButton();

    /** Index into drawables for a state and hover; an unknown state shows the first cabinet. */
    static int drawableIndexFor (int cabState, bool hovered);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> additionalOnMouseEnter = [] {};
    std::function<void()> additionalOnMouseExit = [] {};
    int cabState = firstCab;
    bool isHovered = false;
    juce::OwnedArray<juce::Drawable> drawables;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabMenuButton)
};
