#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Nimbleworks
{
/** A constrainer for a window that wraps another component's constrainer: the wrapped one sees
    the bounds without the window's border (title bar, frame), and the edges that are not being
    dragged stay where they were. Without a wrapped constrainer it behaves as a plain one. */
class BorderedComponentBoundsConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    /** The content's own constrainer, or null. */
    virtual juce::ComponentBoundsConstrainer* getWrappedConstrainer() const = 0;

    /** What the window adds around the content. */
    virtual juce::BorderSize<int> getAdditionalBorder() const = 0;

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;
};
} // namespace Nimbleworks
