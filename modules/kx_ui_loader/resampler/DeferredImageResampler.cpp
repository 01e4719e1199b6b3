#include "kx_ui_loader/resampler/DeferredImageResampler.h"

#include "image_resize/LanczosResizer.h"
#include "kx_ui_loader/components/SkinDrawing.h"

#include <cmath>
#include <limits>
#include <mutex>

namespace KorvaneDigital::ImageResampler
{
namespace
{
bool isScaleOne (double scale)
{
    if (! std::isfinite (scale))
        return false;

    const auto difference = std::abs (scale - 1.0);
    return difference <= std::numeric_limits<double>::min()
           || difference <= std::max (1.0, std::abs (scale)) * std::numeric_limits<double>::epsilon();
}

void drawMessage (juce::Graphics& g, const juce::Component& component, const juce::String& text)
{
    g.setColour (juce::Colours::darkgrey.withAlpha (0.3f));
    g.fillRect (component.getLocalBounds());
    g.setColour (juce::Colours::white);
    g.drawFittedText (text, component.getLocalBounds(), juce::Justification::centred, 1);
}
} // namespace

/** One thread for the resampling of every component in the process; made with the first
    resampler and destroyed with the last. */
class DeferredImageResampler::ImageResamplingThreadPool : public juce::ThreadPool
{
public:
    ImageResamplingThreadPool() : juce::ThreadPool (1) {}

    // Waits for a running job however long its frame takes (it stops between frames). With a
    // time limit, JUCE's pool would end its thread by force when the limit passed: the thread
    // then runs on past the pool's deletion and writes into the freed pool when its frame is done.
    ~ImageResamplingThreadPool() { removeAllJobs (true, -1); }

    static std::shared_ptr<ImageResamplingThreadPool> getShared()
    {
        static std::mutex lock;
        static std::weak_ptr<ImageResamplingThreadPool> shared;

        const std::scoped_lock guard (lock);
        auto pool = shared.lock();

        if (pool == nullptr)
        {
            pool = std::make_shared<ImageResamplingThreadPool>();
            shared = pool;
        }

        return pool;
    }
};

/** What a job and its resampler share: the word to stop. */
struct DeferredImageResampler::JobControl
{
    std::atomic<bool> cancelled { false };
};

class DeferredImageResampler::ResamplingJob : public juce::ThreadPoolJob
{
public:
    ResamplingJob (DeferredImageResampler& owner, std::shared_ptr<JobControl> jobControl, int jobGeneration)
        : juce::ThreadPoolJob ("Image Resampling job"),
          resampler (&owner),
          control (std::move (jobControl)),
          frames (owner.sourceFrames),
          mask (owner.mask),
          width (owner.component.getWidth()),
          height (owner.component.getHeight()),
          generation (jobGeneration)
    {
    }

    JobStatus runJob() override
    {
        // JUCE 7's thread pool cannot name its threads; the job names the one it runs on
        // ("Image Resampling Thread" cut to the 15 characters Linux keeps).
        juce::Thread::setCurrentThreadName (juce::String ("Image Resampling Thread").substring (0, 15));

        std::vector<juce::Image> result;
        result.reserve (frames.size());

        for (const auto& frame : frames)
        {
            if (shouldStop())
                return jobHasFinished;

            result.push_back (width > 0 && height > 0 && frame.isValid() ? resampleFrame (frame, width, height, mask) : juce::Image());
        }

        if (shouldStop())
            return jobHasFinished;

        // Handed over on the message thread, where painting reads the frames.
        juce::MessageManager::callAsync ([target = resampler, gen = generation, w = width, h = height, r = std::move (result)]() mutable
                                         {
                                             if (auto* owner = target.get())
                                                 owner->acceptResult (gen, w, h, std::move (r));
                                         });
        return jobHasFinished;
    }

private:
    bool shouldStop() const { return shouldExit() || control->cancelled.load(); }

    const juce::WeakReference<DeferredImageResampler> resampler; // read on the message thread only
    const std::shared_ptr<JobControl> control;
    const std::vector<juce::Image> frames;
    const juce::Image mask;
    const int width, height, generation;
};

DeferredImageResampler::DeferredImageResampler (juce::Component& c, juce::Image m)
    : mask (std::move (m)), component (c), pool (ImageResamplingThreadPool::getShared())
{
    component.addComponentListener (this);

    juce::MessageManager::callAsync ([weak = juce::WeakReference<DeferredImageResampler> (this)]
                                     {
                                         if (auto* resampler = weak.get())
                                             resampler->handleResampling();
                                     });
}

DeferredImageResampler::~DeferredImageResampler()
{
    stopTimer();
    cancelRunningJob();
    component.removeComponentListener (this);
    masterReference.clear();
}

void DeferredImageResampler::setSourceFrames (std::vector<juce::Image> frames)
{
    sourceFrames = std::move (frames);
    ready = false;
    resampledFrames.clear();
    interimFrame = {};
    interimIndex = -1;
    handleResampling();
}

void DeferredImageResampler::cancelRunningJob()
{
    if (currentJob != nullptr)
        currentJob->cancelled = true;

    currentJob.reset();
}

void DeferredImageResampler::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (! wasResized)
        return;

    // Only this component's job stops; the other components' jobs keep going.
    ready = false;
    cancelRunningJob();
    lastResizeMs = juce::Time::getMillisecondCounter();
    // A size change once the component has been shown is a step of a drag (not the first layout).
    dragging = painted;
    startTimer (debounceMilliseconds);
}

void DeferredImageResampler::timerCallback()
{
    // JUCE's timer thread can fire a restarted timer early by up to its last sleep: wait out
    // the rest.
    const auto waited = (int) (juce::Time::getMillisecondCounter() - lastResizeMs);

    if (waited < debounceMilliseconds)
        return startTimer (debounceMilliseconds - waited);

    stopTimer();
    handleResampling();

    // The drag is over: without a copy on its way, the frame is drawn filtered again now.
    if (dragging)
    {
        dragging = false;
        if (currentJob == nullptr)
            component.repaint();
    }
}

void DeferredImageResampler::handleResampling()
{
    if (component.getWidth() < 1 || component.getHeight() < 1 || sourceFrames.empty())
        return;

    const auto* display = getComponentDisplay();

    if (display == nullptr || ! isScaleOne (display->scale))
        return;

    if (ready && resampledWidth == component.getWidth() && resampledHeight == component.getHeight())
        return;

    cancelRunningJob();
    ready = false;
    currentJob = std::make_shared<JobControl>();
    pool->addJob (new ResamplingJob (*this, currentJob, ++generation), true);
}

void DeferredImageResampler::acceptResult (int jobGeneration, int width, int height, std::vector<juce::Image> frames)
{
    if (jobGeneration != generation || width != component.getWidth() || height != component.getHeight())
        return; // the component changed since the job started

    resampledFrames = std::move (frames);
    resampledWidth = width;
    resampledHeight = height;
    interimFrame = {};
    interimIndex = -1;
    interimScratch.reset();
    currentJob.reset();
    ready = true;
    component.repaint();
}

juce::Image DeferredImageResampler::resampleFrame (const juce::Image& frame, int width, int height, const juce::Image& mask)
{
    auto resized = image_resize::resizeLanczos3 (frame, width, height);

    if (! mask.isValid())
        return resized;

    const auto scaledMask = mask.rescaled (width, height, juce::Graphics::lowResamplingQuality).convertedToFormat (juce::Image::ARGB);
    juce::Image cut (juce::Image::ARGB, width, height, true);

    const juce::Image::BitmapData source (resized, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData maskData (scaledMask, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target (cut, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (maskData.getPixelColour (x, y).getAlpha() > 0)
                target.setPixelColour (x, y, source.getPixelColour (x, y));

    return cut;
}

juce::Rectangle<float> DeferredImageResampler::getFloatRect() const
{
    return UILoading::SkinDrawing::getFloatRect (component);
}

const juce::Displays::Display* DeferredImageResampler::getComponentDisplay() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    // Without any display (no X server) JUCE's monitor-area look-ups below dereference nothing.
    if (displays.displays.isEmpty())
    {
        juce::Logger::writeToLog ("DeferredImageResampler: Failed to detect display!");
        return nullptr;
    }

    if (component.isShowing())
    {
        const auto screenBounds = component.getScreenBounds();

        if (screenBounds.getWidth() > 0)
        {
            if (const auto* display = displays.getDisplayForPoint (screenBounds.getCentre()))
                return display;

            if (const auto* display = displays.getDisplayForRect (screenBounds))
                return display;
        }
    }

    const auto monitorArea = component.getParentMonitorArea();

    if (monitorArea.getWidth() > 0 && monitorArea.getHeight() > 0)
        if (const auto* display = displays.getDisplayForRect (monitorArea))
            return display;

    if (auto* top = component.getTopLevelComponent(); top != nullptr && top->isOnDesktop())
    {
        const auto screenBounds = top->getScreenBounds();

        if (screenBounds.getWidth() > 0)
            if (const auto* display = displays.getDisplayForPoint (screenBounds.getCentre()))
                return display;
    }

    juce::Logger::writeToLog ("DeferredImageResampler: Failed to detect display!");
    return nullptr;
}

const juce::Image& DeferredImageResampler::getInterimFrame (int index) const
{
    const int width = component.getWidth(), height = component.getHeight();

    if (interimIndex == index && interimFrame.getWidth() == width && interimFrame.getHeight() == height)
        return interimFrame;

    interimFrame = {};
    interimIndex = -1;
    const auto& copy = resampledFrames[(size_t) index];

    if (width < 1 || height < 1 || copy.getFormat() != juce::Image::ARGB)
        return interimFrame;

    // A drag grows the component step by step: the block keeps some room so that most steps
    // reuse memory already written (fresh pages cost more than the stretching).
    const auto needed = UILoading::ImageArena::bytesFor (juce::Image::ARGB, width, height);
    if (interimScratch == nullptr || interimScratch->getSize() < needed)
        interimScratch = UILoading::ImageArena::create (needed + needed / 4);

    interimFrame = UILoading::ImageArena::makeImage (interimScratch, 0, juce::Image::ARGB, width, height);

    if (! interimFrame.isValid())
        return interimFrame;

    const juce::Image::BitmapData source (copy, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData target (interimFrame, juce::Image::BitmapData::writeOnly);

    std::vector<int> sourceColumn ((size_t) width);
    for (int x = 0; x < width; ++x)
        sourceColumn[(size_t) x] = (int) (((juce::int64) x * source.width + source.width / 2) / width);

    for (int y = 0; y < height; ++y)
    {
        const auto sourceRow = (int) (((juce::int64) y * source.height + source.height / 2) / height);
        const auto* in = reinterpret_cast<const juce::uint32*> (source.getLinePointer (juce::jmin (sourceRow, source.height - 1)));
        auto* out = reinterpret_cast<juce::uint32*> (target.getLinePointer (y));

        for (int x = 0; x < width; ++x)
            out[x] = in[juce::jmin (sourceColumn[(size_t) x], source.width - 1)];
    }

    interimIndex = index;
    return interimFrame;
}

void DeferredImageResampler::drawImage (juce::Graphics& g, int index) const
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    painted = true;

    if (! juce::isPositiveAndBelow (index, (int) sourceFrames.size()))
        return drawMessage (g, component, "Invalid Image Index");

    const bool haveCopy = juce::isPositiveAndBelow (index, (int) resampledFrames.size()) && resampledFrames[(size_t) index].isValid();
    // Copies are only ever made for a display of scale 1: without one there is nothing to ask.
    const auto* display = ready || haveCopy ? getComponentDisplay() : nullptr;
    const bool scaleOne = display != nullptr && isScaleOne (display->scale);

    if (ready && scaleOne)
    {
        if (haveCopy)
            g.drawImageAt (resampledFrames[(size_t) index], 0, 0);
        else
            drawMessage (g, component, "Resampling Failed");
        return;
    }

    // While the copy for a new size is pending (a corner drag paints every step), the copy of
    // the previous size is close to it: stretching that one nearest-neighbour costs a fraction of
    // filtering the full-size source, and the crisp copy replaces it once the size settles.
    if (haveCopy && scaleOne)
    {
        if (const auto& interim = getInterimFrame (index); interim.isValid())
            return g.drawImageAt (interim, 0, 0);

        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImage (resampledFrames[(size_t) index], component.getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        return;
    }

    // A drag before any copy exists (in the first moments after opening): filtering the full-size
    // source at every step costs more than a step may take, so it is stretched nearest-neighbour
    // until the size settles and the crisp copy (or, without one, the filtered frame) replaces it.
    if (dragging)
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    g.drawImage (sourceFrames[(size_t) index], getFloatRect(), juce::RectanglePlacement::stretchToFit);
}
} // namespace KorvaneDigital::ImageResampler
