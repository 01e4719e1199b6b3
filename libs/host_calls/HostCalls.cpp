/*
 * Keeps one process-wide record of how deep the message thread is in host calls, which threads
 * wait for it and how many run without it. Entering the host from level 0 fires the registered
 * abort callbacks; dropping back to level 0 blocks until the count of threads going ahead is zero.
 * A single mutex guards the counters and the callback map.
 */
#include "host_calls/HostCalls.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

namespace host_calls
{
namespace
{
struct State
{
    std::mutex mutex;
    std::condition_variable noneGoingAhead;
    int messageThreadCallsIntoHost = 0;
    int threadsGoingAhead = 0;
    std::uint64_t nextTicket = 1;
    std::map<std::uint64_t, std::function<void()>> waits;
};

State& state()
{
    static State s;
    return s;
}

void enterHost (int levels)
{
    auto& s = state();
    const std::lock_guard<std::mutex> guard (s.mutex);

    // Only the step from level 0 aborts waits, since beginWait() registers none while the level is
    // higher. The callbacks run with the mutex held, so they must not call into this namespace.
    const auto wasInHost = s.messageThreadCallsIntoHost > 0;
    s.messageThreadCallsIntoHost += levels;

    // Every wait registered before this point is aborted (under the mutex: a wait that has ended
    // is never touched); every later one goes ahead.
    if (! wasInHost)
        for (auto& [ticket, abort] : s.waits)
            abort();
}

/** Returns the levels left, after waiting for the threads going ahead when none is left. */
int leaveHost (int levels)
{
    auto& s = state();
    std::unique_lock<std::mutex> guard (s.mutex);

    const auto left = std::min (levels, s.messageThreadCallsIntoHost);
    s.messageThreadCallsIntoHost -= left;

    // The wait releases the mutex while it sleeps, which lets endGoingAhead() take it and count
    // down.
    if (s.messageThreadCallsIntoHost == 0)
        s.noneGoingAhead.wait (guard, [&s] { return s.threadsGoingAhead == 0; });

    return left;
}

int currentLevels()
{
    auto& s = state();
    const std::lock_guard<std::mutex> guard (s.mutex);
    return s.messageThreadCallsIntoHost;
}
} // namespace

ScopedCallToHost::ScopedCallToHost() { enterHost (1); }
ScopedCallToHost::~ScopedCallToHost() { leaveHost (1); }

ScopedBackFromHost::ScopedBackFromHost()
{
    // Two nested calls give levelsLeft = 2: both levels are removed here and put back together by
    // the destructor.
    if (const auto levels = currentLevels(); levels > 0)
        levelsLeft = leaveHost (levels);
}

ScopedBackFromHost::~ScopedBackFromHost()
{
    if (levelsLeft > 0)
        enterHost (levelsLeft);
}

bool messageThreadIsInHost()
{
    auto& s = state();
    const std::lock_guard<std::mutex> guard (s.mutex);
    return s.messageThreadCallsIntoHost > 0;
}

Wait beginWait (std::function<void()> abortWait)
{
    auto& s = state();
    const std::lock_guard<std::mutex> guard (s.mutex);

    if (s.messageThreadCallsIntoHost > 0)
    {
        // Counted under the same lock as the test, so leaveHost() cannot slip between them and
        // miss this thread.
        ++s.threadsGoingAhead;
        return { true, 0 };
    }

    const auto ticket = s.nextTicket++;
    s.waits.emplace (ticket, std::move (abortWait));
    return { false, ticket };
}

void endWait (std::uint64_t ticket)
{
    auto& s = state();
    const std::lock_guard<std::mutex> guard (s.mutex);
    s.waits.erase (ticket);
}

void beginGoingAhead()
{
    auto& s = state();
    const std::lock_guard<std::mutex> guard (s.mutex);
    ++s.threadsGoingAhead;
}

void endGoingAhead()
{
    auto& s = state();
    {
        const std::lock_guard<std::mutex> guard (s.mutex);
        --s.threadsGoingAhead;
    }
    s.noneGoingAhead.notify_all();
}
} // namespace host_calls
