#pragma once

#include "KX_core/image_assets/KXImageAssetComponent.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

/** Re-samples the editor's background (and any other image component it is given) to the window's
    scale away from the message thread, once per scale: a request waits until the size has rested
    for restMilliseconds, the Lanczos pass runs on the "Main Resampling Thread", and the finished
    frames are installed on the message thread. Dragging the window corner therefore never runs
    a resize of the full picture on the message thread. */
class BackgroundImageResampler : private juce::Timer
{
public:
    static constexpr int restMilliseconds = 300;

    BackgroundImageResampler (juce::Array<KXImageAssetComponent*> components, std::function<void()> onInstalled);
    ~BackgroundImageResampler() override;

    /** Message thread: asks for frames at this scale; nothing when they exist or are on their way. */
    void request (double scale);
    /** Message thread: runs a pending request now, on the worker, without waiting for the rest. */
    void startPendingNow();
    /** Waits for the worker to finish (tests and shutdown). */
    bool waitUntilIdle (int timeoutMs);

    double getInstalledScale() const noexcept { return installedScale; }
    int getNumberOfPasses() const noexcept { return passes.load(); }

private:
    struct Alive
    {
    };

    void timerCallback() override;
    void install (int generation, double scale, std::shared_ptr<std::vector<juce::Array<juce::Image>>> frames);

    juce::Array<KXImageAssetComponent*> components;
    std::function<void()> onInstalled;
    juce::ThreadPool pool { 1 };
    std::shared_ptr<Alive> alive = std::make_shared<Alive>();
    double requestedScale = 0.0, installedScale = 0.0;
    int generation = 0;
    std::atomic<int> passes { 0 };
};
