#pragma once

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

        // One watchdog thread serves every edit of the process: it aborts the wait if the
        // message thread does not answer in time.
        auto& watchdog = GraphEditWatchdog::getInstance();
        const auto ticket = watchdog.arm (*lock, std::chrono::milliseconds (timeoutMs));
        locked = lock->tryEnter();
        watchdog.disarm (ticket);
        messageThreadSilent = ! locked;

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
