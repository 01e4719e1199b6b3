/*
 * Loads two SVG drawables once at construction and picks one at each paint from the hover and
 * press flags.
 */
#include "KX_core/buttons/SVGToggleButton.h"

#include "KX_core/image_assets/ResourceDrawable.h"

SVGToggleButton::SVGToggleButton (juce::String name, const juce::String& offSvgName, const juce::String& onSvgName)
    : offDrawable (createDrawableFromResource (offSvgName)), onDrawable (createDrawableFromResource (onSvgName))
{
    setName (name);
    setButtonText (name);
}

void SVGToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A null drawable paints nothing; stretchToFit fills the bounds without keeping proportions.
    if (auto* drawable = (highlighted || down) ? onDrawable.get() : offDrawable.get())
        drawable->drawWithin (g, localFloatBounds, juce::RectanglePlacement::stretchToFit, 1.0f);
}
