/*
 * Paints a toggle from one of eight bitmaps, chosen by enabled state, toggle state and whether the
 * re-sampled copies are in use. Those copies are rebuilt from the full-size images for the current
 * scale, with a shared flag lowered during the work.
 */
#include "KX_core/buttons/PngToggleButton.h"

#include "image_resize/LanczosResizer.h"

void PngToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool resampled = drawsResampledFrames();
    const bool on = getToggleState();
    juce::Image image;

    if (isEnabled())
        image = on ? (resampled ? resampledOnImage : onImage) : (resampled ? resampledOffImage : offImage);
    else
        image = on ? (resampled ? resampledDisabledOnImage : disabledOnImage)
                   : (resampled ? resampledDisabledOffImage : disabledOffImage);

    // Leaving here also skips paintExtra, so a missing image paints nothing at all.
    if (! image.isValid())
        return;

    if (resampled)
        simpleDrawResampled (g, image);
    else
        g.drawImage (image, localFloatBounds,
                     juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);

    paintExtra (g, highlighted, down);
}

void PngToggleButton::buttonStateChanged()
{
    // Latches on the first press; releasing the button does not reset it.
    if (! wasPressed)
        wasPressed = isDown();
}

void PngToggleButton::getResampledAssets()
{
    // Lowered before any target is replaced and raised only after the last one.
    resamplingFinished.exchange (false);
    const double scale = uiScale.load();

    const auto resample = [scale] (const juce::Image& source, juce::Image& target)
    {
        if (! source.isValid())
            return;

        // The cast truncates: 25 pixels at scale 1.5 give 37.
        const int width = (int) (source.getWidth() * scale), height = (int) (source.getHeight() * scale);

        if (width > 0 && height > 0)
            target = image_resize::resizeLanczos3 (source, width, height);
    };

    resample (onImage, resampledOnImage);
    resample (offImage, resampledOffImage);
    resample (disabledOnImage, resampledDisabledOnImage);
    resample (disabledOffImage, resampledDisabledOffImage);
    resamplingFinished.exchange (true);
}
