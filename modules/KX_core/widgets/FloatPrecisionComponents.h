#pragma once

#include "KX_core/widgets/FloatPrecisionPositioner.h"

/** A plain component placed by a float rectangle. */
class FloatPrecisionComponent : public juce::Component, public FloatPrecisionPositioner
{
public:
    FloatPrecisionComponent() : FloatPrecisionPositioner (static_cast<juce::Component&> (*this)) {}
    explicit FloatPrecisionComponent (const juce::String& componentName)
        : juce::Component (componentName), FloatPrecisionPositioner (static_cast<juce::Component&> (*this)) {}
};

/** A label placed by a float rectangle; left-justified. */
class FloatPrecisionLabel : public juce::Label, public FloatPrecisionPositioner
{
public:
    FloatPrecisionLabel (const juce::String& componentName, const juce::String& labelText);

    /** Centres the label on (centreX, centreY) with the given size and gives it the font at the
        label's height. */
    void setBoundsFloatCentredWithFont (float centreX, float centreY, float width, float height, juce::Font& font);
};

/** A text button placed by a float rectangle; wants keyboard focus. */
class FloatPrecisionTextButton : public juce::TextButton, public FloatPrecisionPositioner
{
public:
    FloatPrecisionTextButton();
};

/** A toggle button placed by a float rectangle. Presses made with the host's reserved chord
    (isHostReservedMouseChord) are ignored. */
class FloatPrecisionToggleButton : public juce::ToggleButton, public FloatPrecisionPositioner
{
public:
    FloatPrecisionToggleButton() : FloatPrecisionPositioner (static_cast<juce::Component&> (*this)) {}

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
};

/** A slider placed by a float rectangle that ignores presses, drags, releases and double-clicks
    made with the host's reserved chord. */
template <typename SliderBase = juce::Slider>
class ChordFilteringSlider : public SliderBase, public FloatPrecisionPositioner
{
public:
    ChordFilteringSlider() : FloatPrecisionPositioner (static_cast<juce::Component&> (*this)) {}

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! isHostReservedMouseChord (e.mods))
            SliderBase::mouseDown (e);
    }
    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! isHostReservedMouseChord (e.mods))
            SliderBase::mouseDrag (e);
    }
    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! isHostReservedMouseChord (e.mods))
            SliderBase::mouseUp (e);
    }
    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (! isHostReservedMouseChord (e.mods))
            SliderBase::mouseDoubleClick (e);
    }
};

/** A rotary knob without a text box (vertical drag); its name is its component name and title. */
class FloatPrecisionMinimalSlider : public ChordFilteringSlider<>
{
public:
    explicit FloatPrecisionMinimalSlider (const juce::String& name);
};

/** The kit's rotary knob; the same as the minimal slider. */
class FloatPrecisionRotarySlider : public FloatPrecisionMinimalSlider
{
public:
    explicit FloatPrecisionRotarySlider (const juce::String& name) : FloatPrecisionMinimalSlider (name) {}
};

/** A horizontal linear slider without a text box. */
class FloatPrecisionHorizontalSlider : public ChordFilteringSlider<>
{
public:
    FloatPrecisionHorizontalSlider();
};

/** A vertical linear slider without a text box. */
class FloatPrecisionVerticalSlider : public ChordFilteringSlider<>
{
public:
    FloatPrecisionVerticalSlider();
};

/** A combo box placed by a float rectangle. */
class FloatPrecisionComboBox : public juce::ComboBox, public FloatPrecisionPositioner
{
public:
    FloatPrecisionComboBox() : FloatPrecisionPositioner (static_cast<juce::Component&> (*this)) {}
};

/** A single text editor placed by a float rectangle (no name, no password character). */
class FloatPrecisionTextEditor : public juce::TextEditor, public FloatPrecisionPositioner
{
public:
    FloatPrecisionTextEditor() : juce::TextEditor ({}, 0), FloatPrecisionPositioner (static_cast<juce::Component&> (*this)) {}
};
