#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace KorvaneDigital::UILoading
{
/** A two-state image switch ("SWITCH", "TOGGLE"): a toggle button that starts off, flips on each
    click and shows frame 0 when off, frame 1 when on. */
class SwitchComponent : public juce::ToggleButton
{
public:
    SwitchComponent (const juce::String& name, std::vector<juce::Image> frames);

    int getNumFrames() const noexcept { return (int) frames.size(); }
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    std::vector<juce::Image> frames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchComponent)
};

/** A toggle button that is drawn only while the mouse is over it ("HOOVERABLE", "LED"): frame 0
    then lies over whatever the skin shows beneath. */
class HooverableSwitchComponent : public juce::ToggleButton
{
public:
    HooverableSwitchComponent (const juce::String& name, std::vector<juce::Image> frames);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    std::vector<juce::Image> frames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HooverableSwitchComponent)
};
} // namespace KorvaneDigital::UILoading
