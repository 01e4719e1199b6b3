#pragma once

#include "Tonewick_core/theme/Colors.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Vector rotary knobs: a thin ring, a dot at the value and an arc that shows how far the value
    lies from its origin. Grey at rest, lighter while the mouse is over the knob or drags it. */

/** The arc runs from the start of the travel to the value (the room-reverb knob). */
class UnipolarKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit UnipolarKnobLookAndFeel (Colors colours);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};

/** The arc runs from the value to the middle of the travel (the input pan knob). */
class PanknobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit PanknobLookAndFeel (Colors colours);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};

/** Like the unipolar knob, but the dot moves outwards as the knob grows and the arc is always
    drawn. */
class GenericKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit GenericKnobLookAndFeel (Colors colours);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};
