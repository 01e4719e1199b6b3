#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace Nimbleworks
{
/** The one thread per process that gives up waits for the message-manager lock which the
    message thread does not answer in time (see ScopedGraphEdit). Started with the first wait,
    it sleeps until the earliest deadline of the waits it watches; it ends with the process, or
    with the module that holds it. */
class GraphEditWatchdog
{
public:
    static GraphEditWatchdog& getInstance();

    /** Aborts `lock`'s wait once `timeout` has passed, unless disarm() came first. */
    std::uint64_t arm (const juce::MessageManager::Lock& lock, std::chrono::milliseconds timeout);
    /** After it returns, the watchdog no longer touches the lock of that ticket. */
    void disarm (std::uint64_t ticket);

    ~GraphEditWatchdog();

private:
    GraphEditWatchdog() = default;
    void run();

    struct Watch
    {
        const juce::MessageManager::Lock* lock;
        std::chrono::steady_clock::time_point deadline;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::map<std::uint64_t, Watch> watches;
    std::uint64_t nextTicket = 1;
    bool quitting = false;
    std::thread thread;
};
} // namespace Nimbleworks
