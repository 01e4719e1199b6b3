#pragma once

#include "KX_core/value_popups/KXPopupLabelKnob.h"
#include "kx_ui_loader/components/SkinFrames.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A two-position switch drawn as a knob with a value pop-up from one frame per position (frame 0 off, frame 1 on).
    A click (a gesture shorter than 15 % of its layout height) flips it after the release; a longer
    vertical drag works as a knob drag. Without a hit mask it takes clicks in a band 77 % of its
    width wide, centred, from the top down to 0.6776 of its width. It sets no range of its own:
    its owner binds it to a parameter. */
class TwoPositionSwitchKnob : public KXPopupLabelKnob,
                              public KorvaneDigital::UILoading::SkinFrames
{
public:
    TwoPositionSwitchKnob (const juce::String& name, std::vector<juce::Image> frames, juce::Image resamplingMask = {},
                           juce::Image hitboxMask = {});

    /** The frame the current value shows: its whole part, kept within the frames. */
    int getFrameIndex() const;

    /** Whether a gesture that travelled this far (in the switch's own coordinates) is a click:
        less than 15 % of the switch's height there (its layout height before it is laid out). */
    bool isClick (int distanceFromDragStart) const;

    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void valueChanged() override { repaint(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoPositionSwitchKnob)
};
