#pragma once

#include "kx_ui_loader/components/ImageComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** A lamp of stacked frames (frame 0 dark, frame 1 lit, further frames for further states): one
    child image per frame, named name_0, name_1, ..., of which only the active one is visible.
    Frame 0 is active at first. */
class LampComponent : public juce::Component
{
public:
    LampComponent (const juce::String& name, const std::vector<juce::Image>& frames,
                   const KorvaneDigital::UILoading::ComponentMetadata& metadata = {}, juce::Image resamplingMask = {},
                   juce::Image hitboxMask = {});
    ~LampComponent() override;

    /** Shows this frame and hides the one shown before; ignored outside the frames. */
    void setActiveImageIndex (int index);
    int getActiveImageIndex() const noexcept { return activeIndex; }
    int getNumFrames() const noexcept { return (int) children.size(); }

    /** Lights the lamp (frame 1) or darkens it (frame 0). */
    void setLit (bool lit) { setActiveImageIndex (lit ? 1 : 0); }

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    void copyFloatRectToChildren();

    std::vector<std::unique_ptr<KorvaneDigital::UILoading::ImageComponent>> children;
    int activeIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LampComponent)
};
