#pragma once

#include "kx_ui_loader/components/SkinFrames.h"
#include "kx_ui_loader/loader/ComponentFactory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** An image button that shows its hover frame (frame 1) while the mouse is over it and frame 0
    otherwise, also while held down. With a single frame it always shows that one. */
class HoverFrameButton : public juce::Button,
                         public KorvaneDigital::UILoading::SkinFrames
{
public:
    HoverFrameButton (const juce::String& name, std::vector<juce::Image> frames, juce::Image hitboxMask = {});

    /** The frame drawn for this state of the button. */
    int getFrameIndex (bool highlighted) const noexcept { return highlighted && getNumFrames() >= 2 ? 1 : 0; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    bool hitTest (int x, int y) override { return hitTestMask (x, y); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverFrameButton)
};

/** Builds a HoverFrameButton from an element's film strip; a placeholder when no frame loads. */
class HoverFrameButtonFactory : public KorvaneDigital::UILoading::ComponentFactory
{
public:
    using ComponentFactory::ComponentFactory;
    std::unique_ptr<juce::Component> createComponent (const KorvaneDigital::UILoading::ComponentMetadata& metadata) override;
};
