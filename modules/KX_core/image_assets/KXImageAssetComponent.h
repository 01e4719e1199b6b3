#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

/** Mix-in of widgets drawn from bitmap frames. It keeps the full-size frames and, for a window
    that is not on a high-density display, copies of them re-sampled to the window's scale, so a
    paint call draws a frame pixel for pixel instead of scaling it. The editor reports the display
    (setIsRetina), the scale (setUIScale) and when the copies are ready (setResamplingFinished). */
class KXImageAssetComponent
{
public:
    KXImageAssetComponent();
    virtual ~KXImageAssetComponent();

    /** Hooks of the kit's image widgets; they do nothing here. */
    virtual void getAsset() {}
    virtual void setIsRetina (bool shouldBeRetina) { isRetina = shouldBeRetina; }
    virtual void setUIScale (double newScale) { uiScale.exchange (newScale); }
    virtual void getResampledAssets() {}
    virtual void setResamplingFinished (bool finished) { resamplingFinished.exchange (finished); }
    virtual juce::OwnedArray<juce::Image>& getResampledImages() { return resampledImages; }
    virtual juce::OwnedArray<juce::Image>& getNormalImages() { return normalImages; }

    /** Draws frame index: its re-sampled copy unscaled when the window is not retina and the copies
        match the scale, else the full-size frame stretched into area. An index outside the list,
        a missing or an invalid image draws nothing. */
    void drawFrame (juce::Graphics& g, int index, juce::Rectangle<float> area);

    /** Replaces the re-sampled frames by copies of the valid full-size frames at the current scale
        (whole pixels, truncated), under imageLock. resize makes one copy; it is the kit's Lanczos
        resizer unless a caller gives another. Does not touch resamplingFinished: the editor sets it
        on all of its widgets once every one is done. */
    void resampleFrames (const std::function<juce::Image (const juce::Image&, int, int)>& resize);
    void resampleFrames();

    std::function<void (juce::Graphics&, juce::Image&)> simpleDrawResampled;
    std::function<void (juce::Graphics&, juce::Image&, juce::Rectangle<float>)> drawWithRect;
    juce::CriticalSection imageLock;
    bool isRetina = true;
    std::atomic<double> uiScale { 1.0 };
    std::atomic<bool> resamplingFinished { false };
    juce::OwnedArray<juce::Image> normalImages;
    juce::OwnedArray<juce::Image> resampledImages;

protected:
    bool drawsResampledFrames() const noexcept { return ! isRetina && resamplingFinished.load(); }
};
