#pragma once

#include "kx_ui_loader/components/HitBoxMaskTester.h"
#include "kx_ui_loader/components/SkinDrawing.h"
#include "kx_ui_loader/resampler/DeferredImageResampler.h"

#include <memory>

namespace KorvaneDigital::UILoading
{
/** What the image-based skin components share: their frames behind a deferred resampler, an
    optional double-resolution set, and an optional hit mask. */
class SkinFrames : public ImageResampler::DeferredImageResampler
{
public:
    SkinFrames (juce::Component& owner, std::vector<juce::Image> frames, juce::Image mask, juce::Image hitMask)
        : DeferredImageResampler (owner, std::move (mask)), hitboxMask (std::move (hitMask)), self (owner)
    {
        setSourceFrames (std::move (frames));
    }

    void setScaledImageSet (std::unique_ptr<ScaledImageSet> set) { scaledImageSet = std::move (set); }
    const ScaledImageSet* getScaledImageSet() const noexcept { return scaledImageSet.get(); }
    const juce::Image& getHitboxMask() const noexcept { return hitboxMask; }
    int getNumFrames() const noexcept { return getNumSourceFrames(); }

    bool hasFrame (int index) const
    {
        return juce::isPositiveAndBelow (index, getNumSourceFrames()) && getSourceFrames()[(size_t) index].isValid();
    }

    /** Draws frame index (from the double-resolution set when there is one), or marks it missing. */
    void drawFrame (juce::Graphics& g, int index, const juce::String& missingText) const
    {
        if (! hasFrame (index))
            return SkinDrawing::drawMissing (g, self, missingText);

        if (scaledImageSet != nullptr)
            scaledImageSet->draw (g, self, index);
        else
            drawImage (g, index);
    }

    bool hitTestMask (int x, int y) const { return HitBoxMaskTester::hitTest (self, x, y, hitboxMask); }

private:
    std::unique_ptr<ScaledImageSet> scaledImageSet;
    const juce::Image hitboxMask;
    juce::Component& self;
};
} // namespace KorvaneDigital::UILoading
