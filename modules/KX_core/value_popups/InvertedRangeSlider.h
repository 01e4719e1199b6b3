#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider whose range runs the other way along its track: the top of the range sits at the
    track's start (the input-pan knob turns left for "right"). */
template <typename SliderBase>
class InvertedRangeSlider : public SliderBase
{
public:
    using SliderBase::SliderBase;

    double proportionOfLengthToValue (double proportion) override
    {
        return SliderBase::proportionOfLengthToValue (1.0 - proportion);
    }

    double valueToProportionOfLength (double value) override
    {
        return 1.0 - SliderBase::valueToProportionOfLength (value);
    }
};
