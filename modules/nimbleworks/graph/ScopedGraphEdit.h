#pragma once

#include "host_calls/HostCalls.h"
#include "nimbleworks/graph/GraphEditWatchdog.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <optional>

namespace Nimbleworks
{
/** Makes a sequence of graph edits atomic with respect to the message thread. A JUCE graph
    rebuilds its render sequence on the message thread; when a host calls the processor on another
    thread (a Linux VST3 host without a run loop does), that rebuild could read the node and
    connection lists while they change. Off the message thread this holds the message-manager lock
    for its lifetime, as JUCE's own Linux VST3 wrapper does; on it, it does nothing. Never use it on
    the audio thread.

    A message thread inside a call to the host (see host_calls) runs none of our code until it
    comes back, and then waits for this edit to end: the edit goes ahead at once instead of
    waiting for a thread that may be waiting for the host's lock, held by the caller of this edit
    (Ardour 7 holds one around a preset load and takes it in restartComponent). On the message
    thread inside such a call (the host calling the plug-in back), the edit waits for those that
    went ahead. Edits nested in one that holds the message thread, or went ahead, do nothing.

    The wait for the lock is bounded, as a safety net: a message thread that never answers (JUCE's
    threads end silently when a message callback throws) would otherwise hang the host. After the
    timeout the edit goes ahead without the lock (a message thread back from the host still waits
    for it); once a wait has timed out, later edits wait only briefly until the message thread
    answers again. */
class ScopedGraphEdit
{
public:
    explicit ScopedGraphEdit (int timeoutMs = 1000)
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();

        if (mm == nullptr || depth > 0 || mm->currentThreadHasLockedMessageManager())
            return;

        if (mm->isThisTheMessageThread())
        {
            backFromHost.emplace();
            return;
        }

        ++depth;
        counted = true;

        if (messageThreadSilent.load())
            timeoutMs = juce::jmin (timeoutMs, 20);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        for (;;)
        {
            lock.emplace();
            auto* waitingLock = &*lock;
            const auto wait = host_calls::beginWait ([waitingLock] { waitingLock->abort(); });

            if (wait.goAhead)
            {
                wentAhead = true;
                lock.reset();
                return;
            }

            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());

            if (left.count() > 0)
            {
                // One watchdog thread serves every edit of the process: it aborts the wait if the
                // message thread does not answer in time.
                auto& watchdog = GraphEditWatchdog::getInstance();
                const auto ticket = watchdog.arm (*lock, left);
                locked = lock->tryEnter();
                watchdog.disarm (ticket);
            }

            host_calls::endWait (wait.ticket);

            if (locked)
            {
                messageThreadSilent = false;
                return;
            }

            if (std::chrono::steady_clock::now() >= deadline)
                break;

            // Aborted as the message thread entered the host: asked again, it goes ahead.
        }

        messageThreadSilent = true;
        host_calls::beginGoingAhead();
        wentAhead = true;
        juce::Logger::writeToLog ("Graph edit: the message thread did not answer; editing without its lock");
    }

    ~ScopedGraphEdit()
    {
        if (locked)
            lock->exit();

        if (wentAhead)
            host_calls::endGoingAhead();

        if (counted)
            --depth;
    }

    /** False when the edit goes ahead without the message thread held (after a timeout). */
    bool holdsLock() const noexcept { return locked || ! lock.has_value(); }

private:
    inline static std::atomic<bool> messageThreadSilent { false };
    /** Edits open on this thread that hold the message thread, or went ahead. */
    inline static thread_local int depth = 0;

    std::optional<juce::MessageManager::Lock> lock;
    std::optional<host_calls::ScopedBackFromHost> backFromHost;
    bool locked = false;
    bool wentAhead = false;
    bool counted = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedGraphEdit)
};
} // namespace Nimbleworks
