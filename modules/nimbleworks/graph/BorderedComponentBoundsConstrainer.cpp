/*
 * Fits a requested window rectangle to another component's size rules: the border is taken off,
 * the wrapped constrainer corrects what is left, and the border is put back. The position is then
 * worked out again from the previous bounds, because a corrected size would otherwise move the
 * edge that is not being dragged.
 */
#include "BorderedComponentBoundsConstrainer.h"

namespace Nimbleworks
{
void BorderedComponentBoundsConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                                      const juce::Rectangle<int>& limits, bool isStretchingTop,
                                                      bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    auto* wrapped = getWrappedConstrainer();

    if (wrapped == nullptr)
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                       isStretchingBottom, isStretchingRight);
        return;
    }

    const auto border = getAdditionalBorder();
    const auto requested = bounds;

    auto content = border.subtractedFrom (bounds);
    wrapped->checkBounds (content, border.subtractedFrom (previousBounds), limits, isStretchingTop, isStretchingLeft,
                          isStretchingBottom, isStretchingRight);
    // Only the size is taken from the wrapped constrainer. The requested position stays on an axis
    // where neither edge, or both edges, are being dragged.
    bounds = border.addedTo (content).withPosition (requested.getPosition());

    // The wrapped constrainer may change the size: keep the edge opposite the one being dragged.
    if (isStretchingTop && ! isStretchingBottom)
        bounds = bounds.withY (previousBounds.getBottom() - bounds.getHeight());
    else if (isStretchingBottom && ! isStretchingTop)
        bounds = bounds.withY (previousBounds.getY());

    // Dragging the left edge of a window that spans x 100 to 400, with a smallest total width of
    // 230, stops at x = 400 - 230 = 170.
    if (isStretchingLeft && ! isStretchingRight)
        bounds = bounds.withX (previousBounds.getRight() - bounds.getWidth());
    else if (isStretchingRight && ! isStretchingLeft)
        bounds = bounds.withX (previousBounds.getX());
}
} // namespace Nimbleworks
