#pragma once

#include <cstdint>
#include <functional>

/**
    A host may call the plug-in on a thread of its own while holding a lock, and take that same lock
    when the plug-in calls it back from the message thread (Ardour 7's restartComponent does). A
    thread of the host that then waits for the message thread waits for a thread that waits for it.

    The VST3 wrapper marks every call it makes into the host from the message thread. While the
    message thread is inside such a call it runs none of the plug-in's code, so another thread that
    would have waited for it goes ahead instead; when the message thread comes back from the host
    it waits here until those threads are done, as if they had held it all along.

    One state per process (per loaded plug-in binary). No allocation except for registered waits;
    never used on the audio thread.
*/
namespace host_calls
{
/** Brackets a call the message thread makes into the host. Nested calls count once. */
class ScopedCallToHost
{
public:
    ScopedCallToHost();
    ~ScopedCallToHost();

    ScopedCallToHost (const ScopedCallToHost&) = delete;
    ScopedCallToHost& operator= (const ScopedCallToHost&) = delete;
};

/** Brackets plug-in code the host runs on the message thread from inside one of its calls: the
    message thread is back in the plug-in, so it first waits for the threads going ahead. */
class ScopedBackFromHost
{
public:
    ScopedBackFromHost();
    ~ScopedBackFromHost();

    ScopedBackFromHost (const ScopedBackFromHost&) = delete;
    ScopedBackFromHost& operator= (const ScopedBackFromHost&) = delete;

private:
    int levelsLeft = 0;
};

/** Whether the message thread is inside a call to the host now. */
bool messageThreadIsInHost();

/** For a thread about to wait for the message thread. When the message thread is inside a call to
    the host, the caller goes ahead (goAhead) and calls endGoingAhead() when done. Otherwise
    `abortWait` is kept until endWait (ticket) and called should the message thread enter the
    host meanwhile; the caller then asks again. */
struct Wait
{
    bool goAhead = false;
    std::uint64_t ticket = 0;
};

Wait beginWait (std::function<void()> abortWait);
void endWait (std::uint64_t ticket);
/** Going ahead for another reason (the message thread did not answer in time): the message
    thread, back from the host, waits for it as well. */
void beginGoingAhead();
void endGoingAhead();
} // namespace host_calls
