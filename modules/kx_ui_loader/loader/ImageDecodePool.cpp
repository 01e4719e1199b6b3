/*
 * A fixed set of threads takes jobs from one shared queue in first-in, first-out order; lock
 * guards the queue and wake signals it. runAndWait queues a batch and blocks its caller until that
 * batch's own counter reaches zero, so several callers can share the workers. The two process-wide
 * pools are made on first use and joined when static objects are destroyed.
 */
#include "kx_ui_loader/loader/ImageDecodePool.h"

namespace KorvaneDigital::UILoading
{
namespace
{
thread_local bool runningOnAWorker = false;
} // namespace

bool ImageDecodePool::isWorkerThread() noexcept
{
    return runningOnAWorker;
}

ImageDecodePool& ImageDecodePool::forCompiledInResources()
{
    static ImageDecodePool pool (compiledInThreadName, juce::SystemStats::getNumCpus());
    return pool;
}

ImageDecodePool& ImageDecodePool::forPackedArchive()
{
    static ImageDecodePool pool (packedThreadName, juce::SystemStats::getNumCpus());
    return pool;
}

ImageDecodePool::ImageDecodePool (const juce::String& name, int numThreads) : threadName (name)
{
    // At least one worker even for a count of zero, or runAndWait would wait for ever.
    for (int i = 0; i < juce::jmax (1, numThreads); ++i)
        threads.emplace_back ([this] { workerLoop(); });
}

ImageDecodePool::~ImageDecodePool()
{
    {
        const std::scoped_lock guard (lock);
        stopping = true;
    }
    wake.notify_all();

    for (auto& thread : threads)
        thread.join();
}

void ImageDecodePool::workerLoop()
{
    // std::thread rather than juce::ThreadPool: JUCE 7's pool cannot name its threads.
    juce::Thread::setCurrentThreadName (threadName);
    runningOnAWorker = true;

    for (;;)
    {
        std::function<void()> task;
        {
            std::unique_lock guard (lock);
            wake.wait (guard, [this] { return stopping || ! queue.empty(); });

            // An empty queue here means stopping is set, so jobs still queued at shutdown are run
            // before the workers leave.
            if (queue.empty())
                return;

            task = std::move (queue.front());
            queue.pop_front();
        }
        task();
    }
}

void ImageDecodePool::runAndWait (int count, const std::function<void (int)>& task)
{
    if (count <= 0)
        return;

    std::mutex doneLock;
    std::condition_variable doneSignal;
    int remaining = count;

    {
        const std::scoped_lock guard (lock);
        // Only i is copied. The references to task and the counter stay valid because this
        // function does not return before the last job has counted down.
        for (int i = 0; i < count; ++i)
            queue.emplace_back ([&, i]
                                {
                                    task (i);
                                    // Taken after the task, so tasks still run in parallel.
                                    // Notifying under the lock keeps the waiter from returning and
                                    // destroying doneSignal too early.
                                    const std::scoped_lock doneGuard (doneLock);
                                    if (--remaining == 0)
                                        doneSignal.notify_all();
                                });
    }
    wake.notify_all();

    std::unique_lock doneGuard (doneLock);
    doneSignal.wait (doneGuard, [&] { return remaining == 0; });
}
} // namespace KorvaneDigital::UILoading
