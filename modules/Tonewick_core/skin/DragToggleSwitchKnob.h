#pragma once

#include "KX_core/value_popups/KXPopupLabelKnob.h"
#include "kx_ui_loader/components/SkinFrames.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A two-position switch (frame 0 off, frame 1 on, values 0 and 1) that a click flips and a drag
    throws: vertically, into the upper half turns it on and into the lower half off;
    horizontally, right of the middle on and left of it off. Double-clicks do nothing. */
class DragToggleSwitchKnob : public KXPopupLabelKnob,
                             public KorvaneDigital::UILoading::SkinFrames
{
public:
    DragToggleSwitchKnob (const juce::String& name, std::vector<juce::Image> frames, juce::Image resamplingMask, juce::Image hitboxMask,
                          bool horizontal);
    DragToggleSwitchKnob (const juce::String& name, std::vector<juce::Image> frames, bool horizontal)
        : DragToggleSwitchKnob (name, std::move (frames), {}, {}, horizontal)
    {
    }

    bool isHorizontal() const noexcept { return horizontal; }
    int getFrameIndex() const;
    /** The position a drag to this point selects. */
    int getTargetForPosition (juce::Point<float> position) const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void valueChanged() override { repaint(); }

private:
    const bool horizontal;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragToggleSwitchKnob)
};
