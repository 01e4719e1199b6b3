/*
 * Maps a click to a pixel of a stretched mask, and picks and draws the image set that suits the
 * component's display. Both parts work from the component's current size, so a resize needs no
 * update here. The display is looked up again on each draw, so a window moved to another screen
 * switches sets at its next repaint.
 */
#include "kx_ui_loader/components/HitBoxMaskTester.h"

#include "kx_ui_loader/components/SkinDrawing.h"

namespace KorvaneDigital::UILoading
{
bool HitBoxMaskTester::hitTest (const juce::Component& component, int x, int y, const juce::Image& mask, juce::uint8 alphaThreshold)
{
    bool clicksSelf = false, clicksChildren = false;
    component.getInterceptsMouseClicks (clicksSelf, clicksChildren);

    // Passing the bounds check also proves that width and height are above 0, which the divisions
    // below rely on.
    if (! clicksSelf || ! component.getLocalBounds().contains (x, y))
        return false;

    if (! mask.isValid())
        return true;

    // In a 50 pixel wide component with a 100 pixel wide mask, x = 20 reads mask column 40;
    // fractions are cut off.
    const auto mx = (int) ((float) x * ((float) mask.getWidth() / (float) component.getWidth()));
    const auto my = (int) ((float) y * ((float) mask.getHeight() / (float) component.getHeight()));

    if (! mask.getBounds().contains (mx, my))
        return false;

    // The comparison is strict: at the default threshold alpha 127 misses and 128 hits.
    return mask.getPixelAt (mx, my).getAlpha() > alphaThreshold;
}

bool ScaledImageSet::shouldUse2x (juce::Component& component)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* display = nullptr;

    if (component.isShowing() && component.getScreenBounds().getWidth() > 0)
        display = displays.getDisplayForPoint (component.getScreenBounds().getCentre());

    // A component that is hidden or has no width falls back to the display of its desktop window.
    // If that fails too, the normal set is used.
    if (display == nullptr)
        if (auto* top = component.getTopLevelComponent(); top != nullptr && top->isOnDesktop() && top->getScreenBounds().getWidth() > 0)
            display = displays.getDisplayForPoint (top->getScreenBounds().getCentre());

    return display != nullptr && display->scale > 1.0;
}

void ScaledImageSet::draw (juce::Graphics& g, juce::Component& component, int index) const
{
    const auto& set = images[shouldUse2x (component) ? 1 : 0];

    if (! juce::isPositiveAndBelow (index, (int) set.size()) || ! set[(size_t) index].isValid())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (set[(size_t) index], SkinDrawing::getFloatRect (component), juce::RectanglePlacement::stretchToFit);
}
} // namespace KorvaneDigital::UILoading
