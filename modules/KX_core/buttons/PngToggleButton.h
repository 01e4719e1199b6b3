#pragma once

#include "KX_core/buttons/KXTooltipConnectedButtons.h"
#include "KX_core/image_assets/KXImageAssetComponent.h"

/** A toggle drawn from bitmaps: on and off, and two looks for when it is disabled, each with a
    copy re-sampled to the window's scale. A product that uses it loads the images. */
class PngToggleButton : public KXTooltipConnectedToggleButton,
                        public KXImageAssetComponent
{
public:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void buttonStateChanged() override;

    /** Drawn over the image; nothing here. */
    virtual void paintExtra (juce::Graphics&, bool highlighted, bool down) {}

    /** Re-samples the four images to the current scale with the kit's Lanczos resizer. Paint
        draws the full-size images while this runs. */
    void getResampledAssets() override;

    juce::Image onImage, offImage, resampledOnImage, resampledOffImage;
    juce::Image disabledOffImage, disabledOnImage, resampledDisabledOffImage, resampledDisabledOnImage;
    bool wasPressed = false;
};
