#pragma once

// What the fuzz programs share: their settings from the environment, the bus layouts their
// processors run in, and the name of the running case when a sanitizer ends the program.

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

extern "C" void __sanitizer_set_death_callback (void (*) (void)) __attribute__ ((weak));

namespace fuzz_support
{
/** A whole number from the environment, or fallback when it is not set. */
inline std::int64_t environmentNumber (const char* name, std::int64_t fallback)
{
    if (const auto* text = std::getenv (name); text != nullptr && *text != 0)
        return juce::String (text).getLargeIntValue();
    return fallback;
}

struct Layout
{
    const char* name;
    int inputs, outputs;
    bool mono;
};

inline constexpr Layout layouts[] = {
    { "stereo", 2, 2, false },
    { "mono", 1, 1, true },
    { "mono to stereo", 1, 2, false },
    { "stereo input in mono mode", 2, 2, true },
};

/** AddressSanitizer and UndefinedBehaviorSanitizer end the program without unwinding, so the
    test's own trace is lost: the case that was running is printed instead. A plain array, as the
    callback may run after static destructors (a leak report at exit). */
inline char runningCase[512] = "no case (before the first or after the last)";
inline const char* fuzzerName = "Fuzz";

inline void setRunningCase (const std::string& description)
{
    std::snprintf (runningCase, sizeof (runningCase), "%s", description.c_str());
}

inline void printRunningCase()
{
    std::fprintf (stderr, "%s stopped in %s\n", fuzzerName, runningCase);
}

/** name: how the fuzzer calls itself in that line ("State fuzz"). */
inline void reportRunningCaseOnDeath (const char* name)
{
    fuzzerName = name;

    if (__sanitizer_set_death_callback != nullptr)
        __sanitizer_set_death_callback (printRunningCase);
}

/** Ends the program, naming the running case, when a case holds it longer than the limit: a
    reader that never returns cannot be stopped otherwise, and the test would hang until ctest's
    timeout without saying where. */
class Watchdog
{
public:
    explicit Watchdog (std::chrono::seconds limitToUse) : limit (limitToUse), thread ([this] { watch(); }) {}

    ~Watchdog()
    {
        {
            const std::lock_guard lock (mutex);
            stopping = true;
        }
        woken.notify_one();
        thread.join();
    }

    /** Starts the limit again, for the next case. */
    void feed()
    {
        const std::lock_guard lock (mutex);
        ++generation;
        woken.notify_one();
    }

private:
    void watch()
    {
        std::unique_lock lock (mutex);

        while (! stopping)
        {
            const auto seen = generation;

            if (! woken.wait_for (lock, limit, [&] { return stopping || generation != seen; }))
            {
                std::fprintf (stderr, "%s: %s has run for over %d s; stopping\n", fuzzerName, runningCase, (int) limit.count());
                std::fflush (stderr);
                std::_Exit (1);
            }
        }
    }

    std::chrono::seconds limit;
    std::mutex mutex;
    std::condition_variable woken;
    bool stopping = false;
    std::uint64_t generation = 0;
    std::thread thread;
};
} // namespace fuzz_support
