#include <gtest/gtest.h>

#include "TonewickProcessor.h"

#include <atomic>
#include <cmath>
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

// A host may still hand the processor a block after releasing it (a broken promise, but one a
// host keeps making by mistake, offline as often as not). Offline, JUCE's graph waits for its
// render sequence before it renders, and after a release nothing builds one until the next
// preparation: the host's render thread slept there for good.
TEST (TonewickProcessorThreading, ABlockAfterReleaseReturnsSilenceOfflineAndInRealTime)
{
    for (const auto offline : { true, false })
    {
        SCOPED_TRACE (offline ? "offline" : "in real time");
        TonewickProcessor processor;
        processor.setNonRealtime (offline);
        processor.prepareToPlay (48000.0, 256);
        processor.releaseResources();

        juce::AudioBuffer<float> block (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), 256);
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (channel, i, 0.25f * std::sin (0.05f * (float) i));

        std::atomic<bool> returned { false };
        float loudestAfterRelease = -1.0f;
        std::thread host ([&] {
            juce::MidiBuffer midi;
            processor.processBlock (block, midi);
            loudestAfterRelease = block.getMagnitude (0, block.getNumSamples());
            processor.processBlockBypassed (block, midi);
            returned = true;
        });

        const auto giveUpAt = juce::Time::getMillisecondCounter() + 10000;
        while (! returned && juce::Time::getMillisecondCounter() < giveUpAt)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        EXPECT_TRUE (returned.load()) << "the block after the release never returned";

        if (! returned)
            processor.prepareToPlay (48000.0, 256); // gives the stuck thread its render sequence

        host.join();
        EXPECT_EQ (loudestAfterRelease, 0.0f);
        processor.releaseResources();
    }
}

// A host may build the processor on a thread of its own while the plug-in's message thread runs
// timers. A meter's timer that started at construction read the GUI state while the constructor
// went on adding to it (AddressSanitizer: a read of the freed property array). The meters start
// publishing when an editor shows them, on the message thread, once the processor is whole.
TEST (TonewickProcessorThreading, MetersPublishOnlyOnceAnEditorShowsThemNeverDuringConstruction)
{
    std::unique_ptr<TonewickProcessor> processor;
    std::atomic<bool> built { false };
    std::thread host ([&] {
        processor = std::make_unique<TonewickProcessor>();
        built = true;
    });

    while (! built)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    host.join();

    const auto peak = TonewickProcessorBase::inputPeakLId;
    processor->guiState.setProperty (peak, 1.0, nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ ((double) processor->guiState[peak], 1.0) << "a meter published before any editor";

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_LT ((double) processor->guiState[peak], 1.0) << "the meters did not start with the editor";

    processor->editorBeingDeleted (editor.get());
    editor.reset();
}
