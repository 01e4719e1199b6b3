/*
 * Turns float rectangles into JUCE placements. setTransformedBounds gives a component whole-pixel
 * bounds around the rectangle, with each edge passing through toIntSaturated, and leaves the
 * fractional rest to an affine transform. getRectTransform and drawFittedTextFloat stand alone and
 * share no state with it.
 */
#include "nimbleworks/layout/ComponentResizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Nimbleworks
{
namespace
{
int toIntSaturated (float value) noexcept
{
    constexpr auto lowest = std::numeric_limits<int>::min();
    constexpr auto highest = std::numeric_limits<int>::max();

    // Casting NaN or an out-of-range float to int is undefined, so both are caught before the cast
    // below.
    if (! (value > (float) lowest)) // also NaN
        return lowest;
    // (float) highest rounds up to 2^31, which does not fit an int, hence >= and not >.
    if (value >= (float) highest)
        return highest;
    return (int) value;
}
} // namespace

void ComponentResizer::setTransformedBounds (juce::Component& component, const juce::Rectangle<float>& b)
{
    const auto x0 = toIntSaturated (std::floor (b.getX()));
    const auto y0 = toIntSaturated (std::floor (b.getY()));
    const auto x1 = toIntSaturated (std::ceil (b.getX() + b.getWidth()));
    const auto y1 = toIntSaturated (std::ceil (b.getY() + b.getHeight()));

    // Subtracts in 64 bits because saturated edges can lie further apart than an int can hold.
    const auto w = (int) std::clamp ((juce::int64) x1 - x0, (juce::int64) 0, (juce::int64) std::numeric_limits<int>::max());
    const auto h = (int) std::clamp ((juce::int64) y1 - y0, (juce::int64) 0, (juce::int64) std::numeric_limits<int>::max());
    const auto sx = w > 0 ? b.getWidth() / (float) w : 1.0f;
    const auto sy = h > 0 ? b.getHeight() / (float) h : 1.0f;

    // For x 10.25 and width 20.5 the edges are 10 and 31, so w is 21 and sx is 20.5 / 21; the
    // transform then maps 10 to 10.25 and 31 to 30.75.
    const auto transform = juce::AffineTransform::translation ((float) -x0, (float) -y0)
                               .scaled (sx, sy)
                               .translated (b.getX(), b.getY());

    component.setTransform ({});
    component.setBounds (x0, y0, w, h);
    component.setTransform (transform);
}

juce::AffineTransform ComponentResizer::getRectTransform (const juce::Rectangle<float>& from, const juce::Rectangle<float>& to)
{
    // Both sides of `from` are divisors, so neither may be zero.
    return juce::AffineTransform::translation (-from.getX(), -from.getY())
        .scaled (to.getWidth() / from.getWidth(), to.getHeight() / from.getHeight())
        .translated (to.getX(), to.getY());
}

void ComponentResizer::drawFittedTextFloat (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                                            juce::Justification justification, int maximumNumberOfLines,
                                            float minimumHorizontalScale)
{
    if (text.isEmpty() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    // Serves the clip test only; the text itself is laid out in the unrounded area.
    const juce::Rectangle<int> rounded (juce::roundToInt (area.getX()), juce::roundToInt (area.getY()),
                                        juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()));

    if (! g.clipRegionIntersects (rounded))
        return;

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (g.getCurrentFont(), text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification, maximumNumberOfLines, minimumHorizontalScale);
    glyphs.draw (g);
}

} // namespace Nimbleworks
