#include "KX_core/widgets/FloatPrecisionPositioner.h"

#include <cmath>
#include <limits>

namespace
{
/** A float edge as a whole pixel, saturated to int's range (NaN gives 0), so a layout that
    computes an absurd size never converts out of range. */
int toPixel (float edge) noexcept
{
    if (std::isnan (edge))
        return 0;

    constexpr auto lowest = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();
    return (int) juce::jlimit (lowest, highest, (double) edge);
}
} // namespace

void FloatPrecisionPositioner::setBoundsFloat (float x, float y, float width, float height)
{
    const auto left = std::floor (x);
    const auto top = std::floor (y);

    localFloatBounds = { x - left, y - top, width, height };

    const auto l = toPixel (left);
    const auto t = toPixel (top);
    const auto r = toPixel (std::ceil (x + width));
    const auto b = toPixel (std::ceil (y + height));

    owner->setBounds (l, t, (int) juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(), (juce::int64) r - l),
                      (int) juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(), (juce::int64) b - t));
    owner->resized();
}
