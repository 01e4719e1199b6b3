#pragma once

#include "KX_core/widgets/FloatPrecisionPositioner.h"

/** A toggle button drawn from up to four SVG resources named iconBase + "_svg" (plain), "_off_svg",
    "_hover_svg" and "_on_svg"; each click toggles it. */
class SvgButton : public juce::DrawableButton,
                  public FloatPrecisionPositioner
{
public:
    enum Image : size_t { plain = 0, off = 1, hover = 2, on = 3 };

    SvgButton (juce::String name, std::string iconBase);

    void mouseEnter (const juce::MouseEvent& e) override { juce::Button::mouseEnter (e); }
    void mouseExit (const juce::MouseEvent& e) override { juce::Button::mouseExit (e); }
    void mouseDown (const juce::MouseEvent& e) override { juce::Button::mouseDown (e); }
    void mouseUp (const juce::MouseEvent& e) override { juce::Button::mouseUp (e); }

    /** The drawables fit the float rectangle, not the integer bounds. */
    juce::Rectangle<float> getImageBounds() const override { return localFloatBounds; }

    std::vector<std::unique_ptr<juce::Drawable>> drawables;

protected:
    /** Gives the button its pictures; normalShowsOn draws the "on" picture in the normal state
        (a blink step). */
    void applyImages (bool normalShowsOn);

    /** The off picture, or the plain one when there is none. */
    juce::Drawable* restingImage() const;
};

/** An SvgButton that can flash a few times to draw the eye: its normal picture alternates
    between on and off once per timer tick. */
class SvgButtonWithBlinking : public SvgButton,
                              public juce::Timer
{
public:
    SvgButtonWithBlinking (juce::String name, std::string iconBase) : SvgButton (std::move (name), std::move (iconBase)) {}
    ~SvgButtonWithBlinking() override { stopTimer(); }

    /** Flashes for count ticks at ticksPerSecond, ending on the resting picture; a count of 0 or
        less does not blink. */
    void startBlinking (int count, int ticksPerSecond);

    void timerCallback() override;

    int blinkCount = 0;
};
