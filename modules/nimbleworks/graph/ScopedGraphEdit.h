#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace Nimbleworks
{
/** Makes a sequence of graph edits atomic with respect to the message thread. A JUCE graph
    rebuilds its render sequence on the message thread; when a host calls the processor on another
    thread (a Linux VST3 host without a run loop does), that rebuild could read the node and
    connection lists while they change. Off the message thread this holds the message-manager lock
    for its lifetime, as JUCE's own Linux VST3 wrapper does; on it, it does nothing. Never use it on
    the audio thread.

    The wait for the lock is bounded, as a safety net: a message thread that never answers (JUCE's
    threads end silently when a message callback throws) would otherwise hang the host. No message
    thread running also means no rebuild that could race with the edits, so after the timeout the
    edits go ahead without the lock. Once a wait has timed out, later edits wait only briefly
    until the message thread answers again. */
class ScopedGraphEdit
{
public:
    explicit ScopedGraphEdit (int timeoutMs = 1000)
    {
        if (messageThreadSilent.load())
            timeoutMs = juce::jmin (timeoutMs, 20);

        auto* mm = juce::MessageManager::getInstanceWithoutCreating();

        if (mm == nullptr || mm->isThisTheMessageThread() || mm->currentThreadHasLockedMessageManager())
            return;

        lock.emplace();
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;

        std::thread watchdog ([&] {
            std::unique_lock<std::mutex> guard (mutex);
            if (! finished.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&] { return done; }))
                lock->abort();
        });

        locked = lock->tryEnter();
        messageThreadSilent = ! locked;

        {
            const std::lock_guard<std::mutex> guard (mutex);
            done = true;
        }
        finished.notify_one();
        watchdog.join();

        if (! locked)
            juce::Logger::writeToLog ("Graph edit: the message thread did not answer; editing without its lock");
    }

    ~ScopedGraphEdit()
    {
        if (locked)
            lock->exit();
    }

    /** False when the edit goes ahead without the message-manager lock. */
    bool holdsLock() const noexcept { return locked || ! lock.has_value(); }

private:
    inline static std::atomic<bool> messageThreadSilent { false };

    std::optional<juce::MessageManager::Lock> lock;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedGraphEdit)
};
} // namespace Nimbleworks
