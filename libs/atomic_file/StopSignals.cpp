#include "atomic_file/StopSignals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace kx
{
namespace
{
constexpr int stopSignals[] = { SIGINT, SIGTERM, SIGHUP };

// A save names at most three files at once (the new content, a copy of the old one and the
// name that copy moves to); a few saves may run at once.
constexpr int slotCount = 32;

std::atomic<bool> installed { false };

// Each a path made with malloc, or null. Filled and emptied only inside a step, and read by the
// handler only when no step runs: the two never meet.
std::atomic<char*> slots[slotCount];

// How many steps run; -1 once a stop has begun (no step starts after that).
std::atomic<int> steps { 0 };
std::atomic<int> pendingSignal { 0 };

static_assert (std::atomic<int>::is_always_lock_free && std::atomic<char*>::is_always_lock_free,
               "the handler may only use lock-free atomics");

/** Removes the named files and ends the program by the signal. Only once steps is -1. */
[[noreturn]] void stopNow (int signalNumber)
{
    for (auto& slot : slots)
        if (auto* path = slot.exchange (nullptr))
            ::unlink (path);

    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    ::sigaction (signalNumber, &defaultAction, nullptr);

    sigset_t only;
    sigemptyset (&only);
    sigaddset (&only, signalNumber);
    ::pthread_sigmask (SIG_UNBLOCK, &only, nullptr);
    ::raise (signalNumber);

    // Reached only if something blocks the signal again: end as it would have.
    ::_exit (128 + signalNumber);
}

extern "C" void stopSignalHandler (int signalNumber)
{
    pendingSignal.store (signalNumber);

    // A step that runs now ends first and stops the program as it ends.
    if (int none = 0; steps.compare_exchange_strong (none, -1))
        stopNow (signalNumber);
}
} // namespace

void removeUnfinishedSavesOnStopSignals()
{
    installed.store (true);

    struct sigaction action {};
    action.sa_handler = stopSignalHandler;
    action.sa_flags = SA_RESTART;
    sigfillset (&action.sa_mask);

    for (const auto signalNumber : stopSignals)
        ::sigaction (signalNumber, &action, nullptr);
}

namespace stop_signals
{
Step::Step()
{
    if (! installed.load())
        return;

    for (auto running = steps.load();;)
    {
        // A stop is under way on another thread, which ends the program.
        while (running < 0)
        {
            ::pause();
            running = steps.load();
        }

        if (steps.compare_exchange_weak (running, running + 1))
            break;
    }

    counted = true;
}

Step::~Step()
{
    if (! counted || steps.fetch_sub (1) != 1)
        return;

    if (const auto signalNumber = pendingSignal.load(); signalNumber != 0)
        if (int none = 0; steps.compare_exchange_strong (none, -1))
            stopNow (signalNumber);
}

int remember (const juce::File& file)
{
    if (! installed.load())
        return -1;

    auto* path = ::strdup (file.getFullPathName().toRawUTF8());

    if (path == nullptr)
        return -1;

    for (int slot = 0; slot < slotCount; ++slot)
        if (char* empty = nullptr; slots[slot].compare_exchange_strong (empty, path))
            return slot;

    std::free (path);
    return -1;
}

void forget (int slot)
{
    if (slot >= 0 && slot < slotCount)
        std::free (slots[slot].exchange (nullptr));
}
} // namespace stop_signals
} // namespace kx
