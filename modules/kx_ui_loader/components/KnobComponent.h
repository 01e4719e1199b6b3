#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace KorvaneDigital::UILoading
{
/** A film-strip knob ("KNOB", "DIAL"): a rotary slider dragged vertically that shows the frame of
    its value, frame 0 at the minimum and the last frame at the maximum. Starts at 0.5 of 0...1;
    its owner binds it to a parameter. */
class KnobComponent : public juce::Slider
{
public:
    KnobComponent (const juce::String& name, std::vector<juce::Image> frames);

    /** The frame the current value shows. */
    int getFrameIndex() const;
    int getNumFrames() const noexcept { return (int) frames.size(); }

    void paint (juce::Graphics& g) override;

private:
    std::vector<juce::Image> frames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobComponent)
};
} // namespace KorvaneDigital::UILoading
