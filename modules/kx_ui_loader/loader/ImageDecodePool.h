#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace KorvaneDigital::UILoading
{
/** The worker threads that decode the images of long film strips, one per processor core. A pool
    starts its threads the first time a loader needs it (a host scanning plug-ins loads the
    library without ever building a skin) and stops them at process exit. */
class ImageDecodePool
{
public:
    /** The pool of compiled-in resources and the pool of the packed archive. */
    static ImageDecodePool& forCompiledInResources();
    static ImageDecodePool& forPackedArchive();

    // Linux names threads with at most 15 characters.
    static constexpr const char* compiledInThreadName = "Skin Decoding";
    static constexpr const char* packedThreadName = "Packed Decoding";

    ImageDecodePool (const juce::String& threadName, int numThreads);
    ~ImageDecodePool();

    /** Runs task (i) for i = 0 ... count - 1 on the pool's threads and returns when all of them
        have finished. Tasks of other callers may run on the pool at the same time. */
    void runAndWait (int count, const std::function<void (int)>& task);

    int getNumThreads() const noexcept { return (int) threads.size(); }

    /** Whether the calling thread is a worker of some pool (which must never wait for work
        that may itself need the pool's workers). */
    static bool isWorkerThread() noexcept;

private:
    void workerLoop();

    const juce::String threadName;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    std::vector<std::thread> threads;

    JUCE_DECLARE_NON_COPYABLE (ImageDecodePool)
};
} // namespace KorvaneDigital::UILoading
