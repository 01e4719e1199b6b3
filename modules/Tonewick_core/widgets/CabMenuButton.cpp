/*
 * Keeps ten pictures in a fixed order and paints the one that matches the cabinet state and the
 * hover flag, which the mouse handlers update before asking for a repaint.
 */
#include "Tonewick_core/widgets/CabMenuButton.h"

#include "KX_core/image_assets/ResourceDrawable.h"

CabMenuButton::CabMenuButton() : FloatPrecisionComponent ("CabMenu")
{
    // drawableIndexFor() relies on this order, which is not uniform: the cabinets list the normal
    // picture first, the off and impulse-response pairs the hovered one. A picture that fails to
    // load still takes its slot as a null entry, so later indexes hold.
    for (auto* name : { "CAB_1_svg", "CAB_1_hover_svg", "CAB_2_svg", "CAB_2_hover_svg", "CAB_off_hover_svg",
                        "CAB_off_svg", "CAB_IR_hover_svg", "CAB_IR_svg", "CAB_3_svg", "CAB_3_hover_svg" })
        drawables.add (createDrawableFromResource (name).release());
}

int CabMenuButton::drawableIndexFor (int state, bool hovered)
{
    switch (state)
    {
        case firstCab:              return hovered ? 1 : 0;
        case cabOff:                return hovered ? 4 : 5;
        case customImpulseResponse: return hovered ? 6 : 7;
        case secondCab:             return hovered ? 3 : 2;
        case thirdCab:              return hovered ? 9 : 8;
        default:                    return 0;
    }
}

void CabMenuButton::mouseEnter (const juce::MouseEvent& e)
{
    // The callback runs only while a custom impulse response is the current state, and an empty
    // function is skipped.
    if (cabState == customImpulseResponse && additionalOnMouseEnter)
        additionalOnMouseEnter();

    isHovered = true;
    repaint();
    juce::Component::mouseEnter (e);
}

void CabMenuButton::mouseExit (const juce::MouseEvent& e)
{
    if (cabState == customImpulseResponse && additionalOnMouseExit)
        additionalOnMouseExit();

    isHovered = false;
    repaint();
    juce::Component::mouseExit (e);
}

void CabMenuButton::paint (juce::Graphics& g)
{
    const int index = drawableIndexFor (cabState, isHovered);

    if (index >= drawables.size())
    {
        juce::Logger::writeToLog ("CabMenuButton::paint: imgIndex out of bounds");
        return;
    }

    if (auto* drawable = drawables[index])
        drawable->drawWithin (g, localFloatBounds, juce::RectanglePlacement::stretchToFit, 1.0f);
}
