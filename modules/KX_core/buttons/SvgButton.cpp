/*
 * Loads a button's drawables by name suffix and assigns them to the button's states. Blinking
 * reuses that assignment: a timer counts down and swaps the normal picture until the count reaches
 * zero.
 */
#include "KX_core/buttons/SvgButton.h"

#include "KX_core/image_assets/ResourceDrawable.h"

SvgButton::SvgButton (juce::String name, std::string iconBase)
    : juce::DrawableButton (name, juce::DrawableButton::ImageFitted),
      FloatPrecisionPositioner (static_cast<juce::Component&> (*this))
{
    setClickingTogglesState (true);

    // The order must match the Image enum, whose values index this vector.
    for (auto* suffix : { "_svg", "_off_svg", "_hover_svg", "_on_svg" })
        drawables.push_back (createDrawableFromResource (juce::String (iconBase) + suffix));

    applyImages (false);
}

juce::Drawable* SvgButton::restingImage() const
{
    return drawables[off] != nullptr ? drawables[off].get() : drawables[plain].get();
}

void SvgButton::applyImages (bool normalShowsOn)
{
    auto* onImage = drawables[on].get();
    auto* hoverImage = drawables[hover].get();
    // Only the first argument varies, so a blink alters just the normal picture of the untoggled
    // button.
    setImages (normalShowsOn ? onImage : restingImage(), hoverImage, onImage, nullptr,
               onImage, hoverImage, onImage, onImage);
}

void SvgButtonWithBlinking::startBlinking (int count, int ticksPerSecond)
{
    blinkCount = juce::jmax (0, count);

    if (blinkCount == 0 || ticksPerSecond <= 0)
    {
        blinkCount = 0;
        stopTimer();
        applyImages (false);
        return;
    }

    startTimerHz (ticksPerSecond);
}

void SvgButtonWithBlinking::timerCallback()
{
    // A count that is already used up (or was never positive) ends the blinking instead of
    // counting down past zero for ever.
    if (blinkCount <= 0)
    {
        blinkCount = 0;
        stopTimer();
        applyImages (false);
        return;
    }

    if (--blinkCount == 0)
        stopTimer();

    // Odd remainders show the on picture: a count of 4 gives on, resting, on, resting. Zero is
    // even, so the last tick leaves the resting picture.
    applyImages (blinkCount % 2 != 0);
}
