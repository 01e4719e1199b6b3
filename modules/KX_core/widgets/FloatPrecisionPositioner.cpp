#include "KX_core/widgets/FloatPrecisionPositioner.h"

#include <cmath>

void FloatPrecisionPositioner::setBoundsFloat (float x, float y, float width, float height)
{
    const auto left = std::floor (x);
    const auto top = std::floor (y);
    const auto right = std::ceil (x + width);
    const auto bottom = std::ceil (y + height);

    localFloatBounds = { x - left, y - top, width, height };

    const auto l = (int) left;
    const auto t = (int) top;
    owner->setBounds (l, t, (int) right - l, (int) bottom - t);
    owner->resized();
}
