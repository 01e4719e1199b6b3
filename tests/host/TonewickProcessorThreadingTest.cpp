#include <gtest/gtest.h>

#include "TonewickProcessor.h"

#include <atomic>
#include <thread>

// A Linux VST3 host without a run loop calls the processor on a thread of its own while the
// plug-in's message thread runs the graph, which releases and prepares its modules there. Here
// the test's main thread plays the plug-in's message thread and a second thread plays the host.
namespace
{
/** Runs `hostCall` on a thread of its own while it holds the message-manager lock, so the
    message thread stays parked throughout: nothing the call leaves to the message thread can
    have run when it returns. */
template <typename Call>
void callFromHostThreadWithMessageThreadParked (Call&& hostCall)
{
    std::atomic<bool> done { false };
    std::thread host ([&] {
        {
            const juce::MessageManagerLock lock;
            hostCall();
        }
        done = true;
    });

    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    host.join();
}
} // namespace

TEST (TonewickProcessorThreading, PreparingOnAHostThreadLeavesLoadingTheCabinetToTheGraphsOwnPreparation)
{
    TonewickProcessor processor;
    ASSERT_NE (processor.cabProcessor, nullptr);
    const auto& engine = processor.cabProcessor->getEngine (0);

    // Loading the cabinet's response from the host thread ran concurrently with the graph
    // releasing or preparing the cabinet on the message thread; the two corrupted the
    // convolution's command queue, and the exception that followed ended the message thread.
    bool loadPendingAfterPrepare = false;
    callFromHostThreadWithMessageThreadParked ([&] {
        processor.prepareToPlay (48000.0, 256);
        loadPendingAfterPrepare = engine.isLoadPending();
    });
    EXPECT_TRUE (loadPendingAfterPrepare) << "prepareToPlay loaded the cabinet on the host's thread";

    // The graph's preparation on the message thread loads it before the first block.
    for (int attempt = 0; attempt < 500 && engine.isLoadPending(); ++attempt)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_FALSE (engine.isLoadPending());
    EXPECT_GT (engine.getCurrentResponseLength(), 0);

    callFromHostThreadWithMessageThreadParked ([&] { processor.releaseResources(); });
}
