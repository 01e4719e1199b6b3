/*
 * Draws the level handle and places the value label, both from the slider value's proportion of
 * travel, so a skewed range moves them alike.
 */
#include "Tonewick_core/widgets/HorizontalFader.h"

#include "Tonewick_core/assets/TonewickImageAssets.h"

HorizontalFader::HorizontalFader (const juce::String& name)
{
    setName (name);
    handleImage = getImageFromAssets ("FaderHandle");
    hoverHandleImage = getImageFromAssets ("FaderHoverHandle");
}

juce::Rectangle<float> HorizontalFader::handleArea()
{
    const auto r = localFloatBounds;
    const float proportion = (float) valueToProportionOfLength (getValue());
    // The handle is as wide as the fader is high, so it travels width minus height: at 200 by 20
    // and half way, it starts at 180 * 0.5 = 90.
    return { r.getX() + (r.getWidth() - r.getHeight()) * proportion, r.getY(), r.getHeight(), r.getHeight() };
}

void HorizontalFader::paint (juce::Graphics& g)
{
    auto& image = isMouseOverOrDragging() ? hoverHandleImage : handleImage;

    if (image.isValid())
        g.drawImage (image, handleArea(), juce::RectanglePlacement::stretchToFit, false);
}

void HorizontalFader::placeValueLabel()
{
    if (valueLabel == nullptr)
        return;

    const auto r = localFloatBounds;
    const float proportion = (float) valueToProportionOfLength (getValue());
    // getX() makes this a position in the parent's coordinates, unlike handleArea().
    const float anchor = (float) getX() + (r.getWidth() - 0.75f * r.getHeight()) * proportion + r.getX()
                       + 0.375f * r.getHeight() + labelXFactor * r.getWidth();
    placeValueLabelAt (anchor);
}
