#include "KX_core/recorder/Recorder.h"

#include <gtest/gtest.h>

#include "common/AllocationCounter.h"

using test_support::AllocationCounter;

TEST (RecorderAllocationTest, QueueingABlockAllocatesNothingAndTakesNoLockOnTheAudioThread)
{
    juce::TemporaryFile take (".wav");
    Recorder recorder;
    recorder.setSampleRate (48000.0);
    recorder.setNumChannels (2);
    ASSERT_TRUE (recorder.startRecording (take.getFile()).wasOk());

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    std::vector<float> tooLong ((size_t) Recorder::queueSamplesFor (48000.0) + 1, 0.0f);
    const float* overrun[] = { tooLong.data(), tooLong.data() };

    {
        // The writer's thread writes the file meanwhile; only the calling thread is counted.
        AllocationCounter counter (AllocationCounter::Scope::thisThread);
        for (int i = 0; i < 300; ++i) // fewer samples than the queue holds
            recorder.addSamples (block.getArrayOfReadPointers(), i % 7 == 0 ? 1 : 2, 512);
        recorder.addSamples (overrun, 2, (int) tooLong.size()); // a full queue is counted, not grown
        EXPECT_EQ (counter.count(), 0) << counter.firstOffence();
        EXPECT_EQ (counter.lockCount(), 0) << counter.firstOffence();
    }

    recorder.stopRecording();
    EXPECT_EQ (recorder.getDroppedSamples(), (juce::int64) tooLong.size());
}
