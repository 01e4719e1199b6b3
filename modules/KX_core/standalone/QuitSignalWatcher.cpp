/*
 * Installs one handler for the watched signals and polls its flag every 100 ms. The flag is at
 * file scope because a signal handler is given no object to work on.
 */
#include "KX_core/standalone/QuitSignalWatcher.h"

namespace kx
{
namespace
{
volatile std::sig_atomic_t quitSignalReceived = 0;

extern "C" void onQuitSignal (int) { quitSignalReceived = 1; }
} // namespace

const std::vector<int>& QuitSignalWatcher::signalsWatched()
{
    static const std::vector<int> signals { SIGTERM, SIGINT, SIGQUIT, SIGHUP };
    return signals;
}

QuitSignalWatcher::QuitSignalWatcher (std::function<void()> callback)
    : onQuitRequested (std::move (callback))
{
    quitSignalReceived = 0;

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);

    for (const auto signal : signalsWatched())
    {
        struct sigaction previous {};

        // Keeps only actions that were really replaced, for the destructor to put back.
        if (sigaction (signal, &action, &previous) == 0)
            previousActions.emplace_back (signal, previous);
    }

    startTimer (100);
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    stopTimer();

    for (const auto& [signal, previous] : previousActions)
        sigaction (signal, &previous, nullptr);
}

void QuitSignalWatcher::checkNow()
{
    if (quitSignalReceived == 0)
        return;

    // Cleared before the callback, so a signal that arrives while it runs is seen at the next
    // check.
    quitSignalReceived = 0;

    if (onQuitRequested != nullptr)
        onQuitRequested();
}
} // namespace kx
