/*
 * Aborts waits for the message-manager lock that last too long. arm() files a lock with its
 * deadline under a ticket and wakes the thread in run(), which sleeps until the earliest deadline;
 * disarm() takes the ticket out again. One mutex guards the map, the ticket counter and the quit
 * flag.
 */
#include "nimbleworks/graph/GraphEditWatchdog.h"

namespace Nimbleworks
{
GraphEditWatchdog& GraphEditWatchdog::getInstance()
{
    static GraphEditWatchdog instance;
    return instance;
}

GraphEditWatchdog::~GraphEditWatchdog()
{
    {
        // Set under the mutex, so that run() cannot miss it between testing the flag and starting
        // to wait.
        const std::lock_guard<std::mutex> guard (mutex);
        quitting = true;
    }
    wake.notify_all();

    if (thread.joinable())
        thread.join();
}

std::uint64_t GraphEditWatchdog::arm (const juce::MessageManager::Lock& lock, std::chrono::milliseconds timeout)
{
    const std::lock_guard<std::mutex> guard (mutex);
    const auto ticket = nextTicket++;
    watches[ticket] = { &lock, std::chrono::steady_clock::now() + timeout };

    if (! thread.joinable())
        thread = std::thread ([this] { run(); });

    // The thread may be asleep until a later deadline: with one 5 s away and a new one 1 s away,
    // it must wake to pick the nearer.
    wake.notify_all();
    return ticket;
}

void GraphEditWatchdog::disarm (std::uint64_t ticket)
{
    const std::lock_guard<std::mutex> guard (mutex);
    // Does nothing when the watchdog has already aborted this watch and erased it.
    watches.erase (ticket);
}

void GraphEditWatchdog::run()
{
    juce::Thread::setCurrentThreadName ("Graph edit watchdog");
    std::unique_lock<std::mutex> guard (mutex);

    while (! quitting)
    {
        if (watches.empty())
        {
            wake.wait (guard);
            continue;
        }

        auto earliest = watches.begin()->second.deadline;
        for (const auto& [ticket, watch] : watches)
            earliest = std::min (earliest, watch.deadline);

        // The mutex is free during the wait, so arm() and disarm() can run. A wake-up before the
        // deadline aborts nothing, because the loop below compares each deadline with the clock.
        wake.wait_until (guard, earliest);

        // Aborted under the mutex: a disarmed lock is never touched again.
        const auto now = std::chrono::steady_clock::now();
        for (auto it = watches.begin(); it != watches.end();)
        {
            if (it->second.deadline <= now)
            {
                it->second.lock->abort();
                it = watches.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }
}
} // namespace Nimbleworks
