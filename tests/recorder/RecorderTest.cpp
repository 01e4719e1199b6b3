/*
 * Checks the recorder by what ends up on disk: tests push sample blocks through addSamples, stop,
 * then reopen the take with JUCE's own WAV reader. Sample rate and channel count are set before
 * startRecording, and stopRecording comes before the read-back. Blocks cut from one continuous
 * pair of sines make a lost, repeated or shifted stretch show up as a sample difference. Other
 * tests cover refused starts, a full queue, a format change during a take and reuse of the same
 * path.
 */
#include "KX_core/recorder/Recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/** A stereo block whose channels hold distinct ramps, so a read-back can tell them apart. */
struct Block
{
    // firstSample sets the phase, so blocks made with 0, 480, 960 and so on join into the same
    // signal as one long block starting at 0.
    Block (int length, int firstSample) : left ((size_t) length), right ((size_t) length)
    {
        for (int i = 0; i < length; ++i)
        {
            left[(size_t) i] = 0.5f * std::sin (0.01f * (float) (firstSample + i));
            right[(size_t) i] = -0.25f * std::sin (0.003f * (float) (firstSample + i));
        }
        pointers[0] = left.data();
        pointers[1] = right.data();
    }

    std::vector<float> left, right;
    // These point into this object's own vectors, so a copied Block would still point at the
    // original's samples.
    const float* pointers[2] {};
};

std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader takes over the released stream; true has the stream deleted as well when no
    // reader can be made, and the caller gets null.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}

struct RecorderTest : ::testing::Test
{
    juce::TemporaryFile take { ".wav" };
};
} // namespace

TEST_F (RecorderTest, StartingWithoutARunningDeviceFailsAndKeepsTheEarlierTake)
{
    take.getFile().replaceWithText ("an earlier take not saved yet");
    Recorder recorder;

    const auto result = recorder.startRecording (take.getFile());

    EXPECT_EQ (result.getErrorMessage(), Recorder::deviceNotRunningMessage);
    EXPECT_FALSE (recorder.isRecording());
    EXPECT_EQ (take.getFile().loadFileAsString(), "an earlier take not saved yet");
}

TEST_F (RecorderTest, ATakeHoldsEveryBlockAtTheDeviceRateAndChannelCount)
{
    Recorder recorder;
    recorder.setSampleRate (48000.0);
    recorder.setNumChannels (2);
    ASSERT_TRUE (recorder.startRecording (take.getFile()).wasOk());
    ASSERT_TRUE (recorder.isRecording());

    // 40 blocks of 480 make 19200 samples per channel, far below the queue's four seconds or more,
    // so no drop can come from a slow writer.
    constexpr int blockSize = 480, blocks = 40;
    for (int b = 0; b < blocks; ++b)
    {
        Block block (blockSize, b * blockSize);
        recorder.addSamples (block.pointers, 2, blockSize);
    }
    recorder.stopRecording();
    EXPECT_FALSE (recorder.isRecording());
    EXPECT_EQ (recorder.getDroppedSamples(), 0);

    auto reader = openWav (take.getFile());
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    ASSERT_EQ (reader->lengthInSamples, blockSize * blocks);

    juce::AudioBuffer<float> readBack (2, blockSize * blocks);
    reader->read (&readBack, 0, blockSize * blocks, 0, true, true);
    Block expected (blockSize * blocks, 0);
    float worst = 0.0f;
    for (int i = 0; i < blockSize * blocks; ++i)
    {
        worst = juce::jmax (worst, std::abs (readBack.getSample (0, i) - expected.left[(size_t) i]));
        worst = juce::jmax (worst, std::abs (readBack.getSample (1, i) - expected.right[(size_t) i]));
    }
    // Two 16-bit steps are about 0.00006, while a shift by one sample would move the left sine by
    // up to 0.5 * 0.01 = 0.005.
    EXPECT_LT (worst, 2.0f / 32768.0f); // 16-bit quantisation, nothing lost or shifted
}

TEST_F (RecorderTest, AMonoBlockFillsBothChannelsOfAStereoTake)
{
    Recorder recorder;
    recorder.setSampleRate (44100.0);
    recorder.setNumChannels (2);
    ASSERT_TRUE (recorder.startRecording (take.getFile()).wasOk());
    Block block (256, 0);
    recorder.addSamples (block.pointers, 1, 256);
    recorder.addSamples (nullptr, 0, 256); // ignored
    recorder.stopRecording();

    auto reader = openWav (take.getFile());
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> readBack (2, 256);
    reader->read (&readBack, 0, 256, 0, true, true);
    EXPECT_EQ (reader->lengthInSamples, 256);
    // Sample 100 is 0.5 * sin (1.0), about 0.42, so a second channel left silent would fail here.
    EXPECT_FLOAT_EQ (readBack.getSample (1, 100), readBack.getSample (0, 100));
}

TEST_F (RecorderTest, ABlockTheQueueCannotHoldIsCountedNotDroppedSilently)
{
    Recorder recorder;
    recorder.setSampleRate (48000.0);
    recorder.setNumChannels (1);
    ASSERT_TRUE (recorder.startRecording (take.getFile()).wasOk());

    // The queue holds several seconds: ordinary blocks always fit.
    EXPECT_GE (Recorder::queueSamplesFor (48000.0), 4 * 48000);
    EXPECT_EQ (Recorder::queueSamplesFor (8000.0), Recorder::minimumQueueSamples);

    // One sample more than the whole queue cannot fit even when the queue is empty, so the outcome
    // does not depend on how fast the writer drains it.
    const int tooMany = Recorder::queueSamplesFor (48000.0) + 1;
    std::vector<float> silence ((size_t) tooMany, 0.0f);
    const float* channels[] = { silence.data() };
    recorder.addSamples (channels, 1, tooMany);
    recorder.stopRecording();

    // The count is the full block, not the one sample of excess: a block that does not fit is
    // dropped whole. The count also outlives the stop.
    EXPECT_EQ (recorder.getDroppedSamples(), tooMany);
}

TEST_F (RecorderTest, AFormatChangeEndsTheTakeWhereItHappened)
{
    struct Case
    {
        const char* what;
        double newRate;
        int newChannels;
        bool ends;
    };
    const Case cases[] = {
        { "same rate and channels (a buffer-size change)", 44100.0, 2, false },
        { "new sample rate", 48000.0, 2, true },
        { "new channel count", 44100.0, 1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Recorder recorder;
        recorder.setSampleRate (44100.0);
        recorder.setNumChannels (2);
        ASSERT_TRUE (recorder.startRecording (take.getFile()).wasOk());
        Block block (1000, 0);
        recorder.addSamples (block.pointers, 2, 1000);

        recorder.setSampleRate (c.newRate);
        recorder.setNumChannels (c.newChannels);
        // The same block again: it is added only if the take is still running, which gives 2000
        // samples, and otherwise the file stays at 1000.
        recorder.addSamples (block.pointers, 2, 1000);

        EXPECT_EQ (recorder.isRecording(), ! c.ends);
        EXPECT_EQ (recorder.wasEndedByFormatChange(), c.ends);
        recorder.stopRecording();

        auto reader = openWav (take.getFile());
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 44100.0); // the take's header never changes
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->lengthInSamples, c.ends ? 1000 : 2000);
    }
}

TEST_F (RecorderTest, ASecondTakeReplacesTheFirst)
{
    Recorder recorder;
    recorder.setSampleRate (44100.0);
    recorder.setNumChannels (1);
    Block block (3000, 0);

    ASSERT_TRUE (recorder.startRecording (take.getFile()).wasOk());
    recorder.addSamples (block.pointers, 1, 3000);
    recorder.stopRecording();
    ASSERT_TRUE (recorder.startRecording (take.getFile()).wasOk());
    recorder.addSamples (block.pointers, 1, 100);
    recorder.stopRecording();

    auto reader = openWav (take.getFile());
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 100);
}

TEST_F (RecorderTest, AnUnwritableTakeFileIsReportedWithItsReason)
{
    Recorder recorder;
    recorder.setSampleRate (44100.0);
    // A folder where the take should be: the stream cannot open.
    const auto blocked = take.getFile();
    ASSERT_TRUE (blocked.createDirectory());
    // A folder with something in it cannot be removed by a plain, non-recursive delete, so the
    // path stays blocked.
    ASSERT_TRUE (blocked.getChildFile ("keeps-the-folder").create());

    const auto result = recorder.startRecording (blocked);
    // Cleared before the checks, since the fixture's TemporaryFile does not delete recursively and
    // could not remove a filled folder.
    blocked.deleteRecursively();

    EXPECT_TRUE (result.getErrorMessage().startsWith (Recorder::cannotWriteTemporaryFileMessage)) << result.getErrorMessage();
    EXPECT_FALSE (recorder.isRecording());
}
