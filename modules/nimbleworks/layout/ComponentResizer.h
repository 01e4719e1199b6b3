#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Nimbleworks
{
/** Places a component exactly on a float rectangle: whole-pixel bounds that contain the rectangle,
    plus an affine transform that shrinks and shifts them onto it. Also maps rectangles onto each
    other and draws fitted text into a float area. */
class ComponentResizer
{
public:
    explicit ComponentResizer (juce::Component& componentToPlace) noexcept : component (componentToPlace) {}

    void setTransformedBounds (const juce::Rectangle<float>& bounds) { setTransformedBounds (component, bounds); }

    /** Makes the component cover exactly `bounds` in its parent's coordinates. A rectangle that
        gives a zero whole-pixel width or height gets no scale on that axis (nothing to scale). */
    static void setTransformedBounds (juce::Component& component, const juce::Rectangle<float>& bounds);

    /** The transform that maps `from` onto `to`. */
    static juce::AffineTransform getRectTransform (const juce::Rectangle<float>& from, const juce::Rectangle<float>& to);

    /** JUCE's fitted text, laid out in a float area in the context's current font. Draws nothing
        for empty text, an empty area, or an area outside the clip region. */
    static void drawFittedTextFloat (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                                     juce::Justification justification, int maximumNumberOfLines,
                                     float minimumHorizontalScale = 0.0f);

private:
    juce::Component& component;
};
} // namespace Nimbleworks
