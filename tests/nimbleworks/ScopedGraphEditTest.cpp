#include <gtest/gtest.h>

#include "nimbleworks/graph/ScopedGraphEdit.h"

#include <atomic>
#include <functional>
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
