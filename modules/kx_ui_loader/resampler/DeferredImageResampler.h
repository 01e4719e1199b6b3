#pragma once

#include "kx_ui_loader/loader/ImageArena.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace KorvaneDigital::ImageResampler
{
/**
    A mix-in of image-drawing skin components. It keeps the component's source frames and, once
    the component has not changed size for 500 ms, makes Lanczos-resampled copies of every frame
    at the component's pixel size on one background thread shared by every component. Painting
    draws those copies on a display of scale 1 once they are ready for the current size; while
    a new size waits for its copies (a corner drag), the previous size's copies stretched
    nearest-neighbour, which is cheap enough for every step of a drag; otherwise (no copy yet, or
    a display of another scale) the source frame stretched into the component's exact rectangle,
    filtered, or nearest-neighbour during a drag until the size settles.

    A job works on its own copies of the frames and the mask and builds its result in its own
    array; the result is handed over on the message thread, where painting reads it. A job never
    touches its resampler, so a component may be destroyed at any time, also while its job runs:
    the job is told to stop and its result is dropped.
*/
class DeferredImageResampler : private juce::ComponentListener,
                               private juce::Timer
{
public:
    static constexpr int debounceMilliseconds = 500;

    /** mask: when valid, resampled frames keep only the pixels where it is not transparent. */
    DeferredImageResampler (juce::Component& component, juce::Image mask);
    ~DeferredImageResampler() override;

    void setSourceFrames (std::vector<juce::Image> frames);
    const std::vector<juce::Image>& getSourceFrames() const noexcept { return sourceFrames; }
    int getNumSourceFrames() const noexcept { return (int) sourceFrames.size(); }

    /** Paints source frame index, or a resampled copy of it (see the class comment). */
    void drawImage (juce::Graphics& g, int index) const;

    /** The rectangle the source frames are stretched into: the component's exact rectangle from
        the skin layout, or its local bounds. */
    juce::Rectangle<float> getFloatRect() const;

    /** The display the component lies on, or null (logged). */
    const juce::Displays::Display* getComponentDisplay() const;

    /** Queues a resampling job for the component's current size when it has one and its display
        has a scale of 1. */
    void handleResampling();

    /** Whether resampled frames for the current size are in place. */
    bool isResampledReady() const noexcept { return ready.load(); }
    /** The resampled frames in place (empty until a job has finished). */
    const std::vector<juce::Image>& getResampledFrames() const noexcept { return resampledFrames; }

    /** Resizes with the Lanczos filter; masked by mask (scaled to the size) when it is valid. */
    static juce::Image resampleFrame (const juce::Image& frame, int width, int height, const juce::Image& mask);

private:
    class ImageResamplingThreadPool;
    class ResamplingJob;
    struct JobControl;

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void timerCallback() override;
    void cancelRunningJob();
    void acceptResult (int generation, int width, int height, std::vector<juce::Image> frames);

    /** The copy of frame index stretched nearest-neighbour to the component's size, made in a
        scratch block that is kept for the next step of a drag. */
    const juce::Image& getInterimFrame (int index) const;

    std::vector<juce::Image> sourceFrames;
    std::vector<juce::Image> resampledFrames;
    mutable std::shared_ptr<UILoading::ImageArena> interimScratch;
    mutable juce::Image interimFrame;
    mutable int interimIndex = -1;
    juce::Image mask;
    std::atomic<bool> ready { false };
    juce::Component& component;
    std::shared_ptr<ImageResamplingThreadPool> pool;
    std::shared_ptr<JobControl> currentJob;
    int generation = 0;
    juce::uint32 lastResizeMs = 0;
    mutable bool painted = false;
    bool dragging = false;
    int resampledWidth = 0, resampledHeight = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DeferredImageResampler)
    JUCE_DECLARE_NON_COPYABLE (DeferredImageResampler)
};
} // namespace KorvaneDigital::ImageResampler
