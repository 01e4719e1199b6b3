#pragma once

#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>
#include <vector>

namespace kx
{
/** Turns the signals that end a program from outside (a session ending: SIGTERM; the terminal's
    Ctrl+C, Ctrl+\ and hang-up: SIGINT, SIGQUIT, SIGHUP) into one call on the message thread, so
    the application quits as through its close button: settings and state written, a take closed
    so the next start offers it, no temporary file left half-written. The handler only sets a
    flag, which a timer polls; the previous handlers come back when the watcher goes. */
class QuitSignalWatcher : private juce::Timer
{
public:
    explicit QuitSignalWatcher (std::function<void()> onQuitRequested);
    ~QuitSignalWatcher() override;

    /** The signals watched. */
    static const std::vector<int>& signalsWatched();

    /** Runs the callback when a signal came since the last check (the timer calls it). */
    void checkNow();

private:
    void timerCallback() override { checkNow(); }

    std::function<void()> onQuitRequested;
    std::vector<std::pair<int, struct sigaction>> previousActions;
};
} // namespace kx
