#include <gtest/gtest.h>

#include "nimbleworks/graph/ScopedGraphEdit.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
/** The process's thread count as the kernel reports it. */
int threadsInProcess()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    const auto line = status.fromFirstOccurrenceOf ("\nThreads:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    return line.trim().getIntValue();
}

void pumpUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 2000 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}
} // namespace

// Edits from a host's threads wait for the message thread under one watchdog per process: a
// burst of waiting edits must not start a thread each.
TEST (ScopedGraphEdit, WaitingEditsShareOneWatchdogThread)
{
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());

    const auto editFromAnotherThread = [] (std::atomic<int>& finished, std::atomic<int>& withLock) {
        return std::thread ([&finished, &withLock] {
            {
                const Nimbleworks::ScopedGraphEdit edit (5000);
                if (edit.holdsLock())
                    ++withLock;
            }
            ++finished;
        });
    };

    // One edit first, so that a shared watchdog already exists when counting starts.
    {
        std::atomic<int> finished { 0 }, withLock { 0 };
        auto first = editFromAnotherThread (finished, withLock);
        pumpUntil ([&] { return finished.load() == 1; });
        first.join();
        ASSERT_EQ (withLock.load(), 1);
    }

    const auto before = threadsInProcess();
    ASSERT_GT (before, 0);

    constexpr int editors = 6;
    std::atomic<int> finished { 0 }, withLock { 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < editors; ++i)
        threads.push_back (editFromAnotherThread (finished, withLock));

    // The message thread is busy: every edit waits for it now.
    juce::Thread::sleep (300);
    const auto whileWaiting = threadsInProcess();

    pumpUntil ([&] { return finished.load() == editors; });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (withLock.load(), editors);
    EXPECT_LE (whileWaiting, before + editors) << "watchdog threads were started per edit";
}

// A message thread that never answers: each edit goes ahead without the lock once its time is up.
TEST (ScopedGraphEdit, AnEditGivesUpWaitingForASilentMessageThread)
{
    std::atomic<bool> done { false }, held { true };
    std::thread editor ([&] {
        const Nimbleworks::ScopedGraphEdit edit (50);
        held = edit.holdsLock();
        done = true;
    });

    // Not dispatching: the message thread is silent for the editor.
    for (int i = 0; i < 400 && ! done; ++i)
        juce::Thread::sleep (5);

    EXPECT_TRUE (done.load());
    EXPECT_FALSE (held.load());
    editor.join();
}

// A host's thread edits while holding a lock of the host's, and the message thread is (or goes)
// inside a call to the host that takes that lock: the edit goes ahead at once instead of waiting
// for a thread that waits for it, and the message thread, back from the host, runs nothing of
// ours until the edit has ended.
TEST (ScopedGraphEdit, AnEditGoesAheadWhileTheMessageThreadIsInsideACallToTheHost)
{
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    using Clock = std::chrono::steady_clock;

    // An edit the message thread answers first: edits wait their full time again.
    {
        std::atomic<bool> answered { false };
        std::thread editor ([&answered] {
            const Nimbleworks::ScopedGraphEdit edit (5000);
            answered = edit.holdsLock();
        });
        pumpUntil ([&answered] { return answered.load(); });
        editor.join();
        ASSERT_TRUE (answered.load());
    }

    for (const bool editWaitsFirst : { false, true })
    {
        SCOPED_TRACE (editWaitsFirst ? "the message thread enters the host while the edit waits"
                                     : "the message thread is inside the host when the edit starts");
        std::mutex hostLock;
        std::atomic<bool> hostHolds { false }, editStarted { false }, held { false };
        std::atomic<double> waitedMs { -1.0 };
        Clock::time_point editEnded;

        std::thread host ([&] {
            std::unique_lock<std::mutex> hostsOwn (hostLock);
            hostHolds = true;
            if (! editWaitsFirst)
                while (! host_calls::messageThreadIsInHost())
                    std::this_thread::yield();

            const auto start = Clock::now();
            editStarted = true;
            const Nimbleworks::ScopedGraphEdit edit (5000);
            waitedMs = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
            held = edit.holdsLock();

            // The host lets go of its lock while the edit still runs.
            hostsOwn.unlock();
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            editEnded = Clock::now();
        });

        while (! hostHolds || (editWaitsFirst && ! editStarted))
            std::this_thread::yield();
        if (editWaitsFirst)
            std::this_thread::sleep_for (std::chrono::milliseconds (100)); // busy, not dispatching

        {
            const host_calls::ScopedCallToHost callToHost;
            const std::lock_guard<std::mutex> hostTakesItsLock (hostLock);
        }
        const auto backFromHost = Clock::now();
        host.join();

        EXPECT_GE (waitedMs.load(), 0.0);
        EXPECT_LT (waitedMs.load(), 1000.0) << "the edit waited for the message thread held by the host";
        EXPECT_TRUE (held.load());
        EXPECT_GE (backFromHost, editEnded) << "the message thread came back before the edit ended";
        EXPECT_FALSE (host_calls::messageThreadIsInHost());
    }
}
