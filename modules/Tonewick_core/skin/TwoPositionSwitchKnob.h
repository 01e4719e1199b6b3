#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A two-position switch drawn as a knob from one frame per position (frame 0 off, frame 1 on):
    a click flips it; a longer vertical drag works as a knob drag. The value range is 0...1 in
    steps of 1 until an owner binds it to a parameter. */
class TwoPositionSwitchKnob : public juce::Slider
{
public:
    TwoPositionSwitchKnob (const juce::String& name, std::vector<juce::Image> frames);

    /** The frame the current value shows: its whole part, kept within the frames. */
    int getFrameIndex() const;

    /** Whether a gesture that travelled this far (in the switch's own coordinates) is a click:
        less than 15 % of the switch's height there (its layout height before it is laid out). */
    bool isClick (int distanceFromDragStart) const;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void valueChanged() override { repaint(); }

private:
    std::vector<juce::Image> frames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoPositionSwitchKnob)
};
