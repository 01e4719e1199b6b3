#pragma once

#include "kx_ui_loader/components/SkinFrames.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace KorvaneDigital::UILoading
{
/** A film-strip knob ("KNOB", "DIAL"): a rotary slider dragged vertically that shows the frame of
    its value, frame 0 at the minimum and the last frame at the maximum. Starts at 0.5 of 0...1;
    its owner binds it to a parameter. */
class KnobComponent : public juce::Slider,
                      public SkinFrames
{
public:
    KnobComponent (const juce::String& name, std::vector<juce::Image> frames, juce::Image mask = {}, juce::Image hitMask = {});

    /** The frame the current value shows. */
    int getFrameIndex() const;

    void paint (juce::Graphics& g) override;
    bool hitTest (int x, int y) override { return hitTestMask (x, y); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobComponent)
};
} // namespace KorvaneDigital::UILoading
