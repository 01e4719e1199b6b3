#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace KorvaneDigital::UILoading
{
/** Component properties the skin loader writes: the element's rectangle in design coordinates
    ("x", "y", "width", "height") and where the component's exact edges fall in its own pixels
    ("floatX", "floatY": the fraction the integer bounds were rounded by; "floatW", "floatH"). */
namespace SkinProperties
{
    inline const juce::Identifier x { "x" }, y { "y" }, width { "width" }, height { "height" };
    inline const juce::Identifier floatX { "floatX" }, floatY { "floatY" }, floatW { "floatW" }, floatH { "floatH" };
} // namespace SkinProperties

/** Drawing shared by the image-based skin components. */
namespace SkinDrawing
{
    /** The component's exact rectangle in its own coordinates, from the float properties the
        layout wrote; its local bounds when it was not laid out by a skin loader. */
    juce::Rectangle<float> getFloatRect (const juce::Component& component);

    /** Draws the image stretched into the component's float rectangle with high-quality resampling. */
    void drawImage (juce::Graphics& g, const juce::Component& component, const juce::Image& image);

    /** Marks a component that has nothing to draw: translucent grey with the text in white. */
    void drawMissing (juce::Graphics& g, const juce::Component& component, const juce::String& text);

    /** Draws frames[index] when it exists and is valid, else the missing mark with missingText. */
    void drawFrame (juce::Graphics& g, const juce::Component& component, const std::vector<juce::Image>& frames, int index,
                    const juce::String& missingText);
} // namespace SkinDrawing
} // namespace KorvaneDigital::UILoading
