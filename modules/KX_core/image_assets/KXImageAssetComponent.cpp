/*
 * Draws bitmap frames either from copies already re-sampled to the window's scale or by stretching
 * the originals. Set the scale first, then call resampleFrames, then setResamplingFinished (true);
 * until that flag is set, drawFrame uses the originals.
 */
#include "KX_core/image_assets/KXImageAssetComponent.h"

#include "image_resize/LanczosResizer.h"

KXImageAssetComponent::KXImageAssetComponent()
{
    simpleDrawResampled = [] (juce::Graphics& g, juce::Image& image) { g.drawImageAt (image, 0, 0); };
    drawWithRect = [] (juce::Graphics& g, juce::Image& image, juce::Rectangle<float> area)
    {
        g.drawImage (image, area, juce::RectanglePlacement::stretchToFit, false);
    };
}

KXImageAssetComponent::~KXImageAssetComponent()
{
    for (int i = resampledImages.size(); --i >= 0;)
        resampledImages.remove (i);

    for (int i = normalImages.size(); --i >= 0;)
        normalImages.remove (i);
}

void KXImageAssetComponent::drawFrame (juce::Graphics& g, int index, juce::Rectangle<float> area)
{
    if (drawsResampledFrames())
    {
        // OwnedArray returns null for an index out of range. A missing copy does not fall back to
        // the original.
        if (auto* image = resampledImages[index]; image != nullptr && image->isValid() && simpleDrawResampled)
            simpleDrawResampled (g, *image);

        return;
    }

    if (auto* image = normalImages[index]; image != nullptr && image->isValid() && drawWithRect)
        drawWithRect (g, *image, area);
}

void KXImageAssetComponent::resampleFrames (const std::function<juce::Image (const juce::Image&, int, int)>& resize)
{
    // Read once, so one pass uses a single scale even if setUIScale is called meanwhile.
    const double scale = uiScale.load();
    const juce::ScopedLock lock (imageLock);
    resampledImages.clear();

    for (auto* image : normalImages)
    {
        if (image == nullptr || ! image->isValid())
        {
            // The empty image keeps the slot, so an index means the same frame in both lists.
            resampledImages.add (new juce::Image());
            continue;
        }

        // A width of 101 at a scale of 1.5 becomes 151.
        const int width = (int) (image->getWidth() * scale);
        const int height = (int) (image->getHeight() * scale);
        resampledImages.add (new juce::Image (width > 0 && height > 0 ? resize (*image, width, height) : juce::Image()));
    }
}

void KXImageAssetComponent::resampleFrames()
{
    resampleFrames ([] (const juce::Image& image, int width, int height) { return image_resize::resizeLanczos3 (image, width, height); });
}
