/*
 * Turns one scale request at a time into resized copies of the components' images. request() notes
 * the scale and restarts a one-shot timer; when it fires, timerCallback() copies the source images
 * and queues a job on the single-thread pool. The job resizes them and posts the result back, and
 * install() puts it into the components. The generation counter ties a result to the request that
 * caused it, and the alive token tells the job and the posted call whether the owner still exists.
 */
#include "Tonewick_core/editor/BackgroundImageResampler.h"

#include "image_resize/LanczosResizer.h"

BackgroundImageResampler::BackgroundImageResampler (juce::Array<KXImageAssetComponent*> componentsToResample,
                                                    std::function<void()> installed)
    : components (std::move (componentsToResample)), onInstalled (std::move (installed))
{
}

BackgroundImageResampler::~BackgroundImageResampler()
{
    // A timer firing later would queue another job, so it stops before the pool is drained. The
    // token goes next, so that a running job sees it expired and returns early.
    stopTimer();
    alive.reset();
    // No time limit: the pass stops after its current image once the owner has gone, and a pool
    // whose thread is ended by force leaves that thread writing into the freed pool later.
    pool.removeAllJobs (true, -1);
}

void BackgroundImageResampler::request (double scale)
{
    // Repeating the pending scale leaves the running timer alone; only a different scale restarts
    // the wait.
    if (scale <= 0.0 || scale == requestedScale)
        return;

    requestedScale = scale;
    ++generation;
    startTimer (restMilliseconds);
}

void BackgroundImageResampler::startPendingNow()
{
    if (isTimerRunning())
        timerCallback();
}

bool BackgroundImageResampler::waitUntilIdle (int timeoutMs)
{
    // Only queued and running jobs count here: a request still resting on the timer, or a result
    // posted but not yet installed, does not keep this waiting.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (pool.getNumJobs() > 0)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

void BackgroundImageResampler::timerCallback()
{
    stopTimer();

    // The worker reads only copies of the full-size frames (juce::Image shares their pixels,
    // which nothing writes) and hands back new images; the widgets are touched on the message thread.
    auto sources = std::make_shared<std::vector<juce::Array<juce::Image>>>();
    for (auto* c : components)
    {
        // A null component still gets an empty list, so index i means the same component in
        // sources, in the results and in components.
        juce::Array<juce::Image> frames;
        if (c != nullptr)
            for (auto* image : c->getNormalImages())
                frames.add (image != nullptr ? *image : juce::Image());
        sources->push_back (frames);
    }

    // Copied here because the worker must not read members that request() changes on the message
    // thread.
    const int thisGeneration = generation;
    const double scale = requestedScale;
    std::weak_ptr<Alive> weakAlive = alive;

    pool.addJob ([this, sources, scale, thisGeneration, weakAlive]
                 {
                     juce::Thread::getCurrentThread()->setCurrentThreadName ("Main Resampling Thread");
                     auto results = std::make_shared<std::vector<juce::Array<juce::Image>>>();

                     for (auto& frames : *sources)
                     {
                         juce::Array<juce::Image> resized;
                         for (auto& image : frames)
                         {
                             // Tested before each image, which bounds the destructor's wait to
                             // about one resize.
                             if (weakAlive.expired())
                                 return;
                             // An image 2430 wide at scale 0.5 becomes 1215 wide; the lower limit
                             // of 1 keeps tiny scales from asking for an empty image.
                             if (image.isValid())
                                 resized.add (image_resize::resizeLanczos3 (image, juce::jmax (1, (int) (image.getWidth() * scale)),
                                                                            juce::jmax (1, (int) (image.getHeight() * scale))));
                         }
                         results->push_back (resized);
                     }

                     ++passes;
                     juce::MessageManager::callAsync ([this, weakAlive, thisGeneration, scale, results]
                                                      {
                                                          // The token is tested before this is touched, since
                                                          // the owner may have gone while the call was queued.
                                                          if (weakAlive.lock() != nullptr)
                                                              install (thisGeneration, scale, results);
                                                      });
                 });
}

void BackgroundImageResampler::install (int forGeneration, double scale, std::shared_ptr<std::vector<juce::Array<juce::Image>>> frames)
{
    if (forGeneration != generation)
        return; // a later size is on its way

    for (size_t i = 0; i < frames->size() && (int) i < components.size(); ++i)
    {
        auto* c = components[(int) i];
        if (c == nullptr)
            continue;

        {
            // The lock covers both clearing and refilling, so nobody holding it sees a half-filled
            // list.
            const juce::ScopedLock lock (c->imageLock);
            c->resampledImages.clear();
            for (auto& image : (*frames)[i])
                c->resampledImages.add (new juce::Image (image));
        }
        c->setResamplingFinished (true);
    }

    // Set before the callback, so that onInstalled can already read the new scale.
    installedScale = scale;
    if (onInstalled)
        onInstalled();
}
