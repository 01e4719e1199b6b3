/*
 * Checks how a wrapper around an audio callback cuts long device callbacks into blocks, and how a
 * first-run device setup is filled in. A fake device announces a buffer size and channel masks to
 * the wrapper, which then gets one callback of a chosen length. A recording callback behind it
 * notes each block's length and channel pointers, and the tests compare these with the expected
 * split and with the addresses of the original buffers. The start call has to come before the
 * audio call, since it is where the wrapper meets the device. The setup test needs no device and
 * compares plain structs.
 */
#include <gtest/gtest.h>

#include "KX_core/standalone/KorvaneStandalonePluginHolder.h"

namespace
{
/** A device that only reports its buffer size and channel masks. */
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (int bufferSizeToReport, int numIns, int numOuts)
        : juce::AudioIODevice ("fake", "fake"), bufferSize (bufferSizeToReport)
    {
        // Sets the lowest numIns bits, so a count of 1 gives a mask with just bit 0 and a count of
        // 0 leaves it empty.
        ins.setRange (0, numIns, true);
        outs.setRange (0, numOuts, true);
    }

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return { "L", "R" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { bufferSize }; }
    int getDefaultBufferSize() override { return bufferSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outs; }
    juce::BigInteger getActiveInputChannels() const override { return ins; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    int bufferSize;
    juce::BigInteger ins, outs;
};

/** Records every block it is handed: its length and where its channel pointers point. */
struct RecordingCallback : juce::AudioIODeviceCallback
{
    // Keeps the channel pointers and not the samples, so a block can be compared by address as
    // long as the test's buffers are alive.
    struct Block { int numSamples; std::vector<const float*> ins; std::vector<float*> outs; };

    void audioDeviceIOCallbackWithContext (const float* const* in, int numIns, float* const* out, int numOuts, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        // The pointer arrays are copied because the caller may reuse them, with advanced pointers,
        // for the next block.
        blocks.push_back ({ numSamples, std::vector<const float*> (in, in + numIns), std::vector<float*> (out, out + numOuts) });
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++starts; }
    void audioDeviceStopped() override { ++stops; }

    std::vector<Block> blocks;
    int starts = 0, stops = 0;
};

// An empty expectedBlocks means the inner callback must not be called at all.
struct SplitCase { int deviceBufferSize; int callbackSize; std::vector<int> expectedBlocks; };

class CallbackMaxSizeEnforcerSplit : public ::testing::TestWithParam<SplitCase> {};
} // namespace

TEST_P (CallbackMaxSizeEnforcerSplit, HandsOnBlocksNoLongerThanTheDeviceBufferWithAdvancedPointers)
{
    const auto& param = GetParam();
    FakeDevice device (param.deviceBufferSize, 2, 2);
    RecordingCallback inner;
    juce::KorvaneStandalonePluginHolder::CallbackMaxSizeEnforcer enforcer (inner);

    // The constructor got just the inner callback, so the device's buffer size can first reach the
    // enforcer here. The call must also be forwarded once.
    enforcer.audioDeviceAboutToStart (&device);
    EXPECT_EQ (inner.starts, 1);

    // At least one sample is allocated even for the zero-length case, so the channel pointers
    // handed over still refer to real storage.
    juce::AudioBuffer<float> input (2, juce::jmax (1, param.callbackSize)), output (2, juce::jmax (1, param.callbackSize));
    enforcer.audioDeviceIOCallbackWithContext (input.getArrayOfReadPointers(), 2, output.getArrayOfWritePointers(), 2,
                                               param.callbackSize, {});

    // A fatal check, because the loop below indexes expectedBlocks by the recorded block's number.
    ASSERT_EQ (inner.blocks.size(), param.expectedBlocks.size());
    int position = 0;
    for (size_t i = 0; i < inner.blocks.size(); ++i)
    {
        const auto& block = inner.blocks[i];
        EXPECT_EQ (block.numSamples, param.expectedBlocks[i]) << "block " << i;
        ASSERT_EQ (block.ins.size(), 2u);
        ASSERT_EQ (block.outs.size(), 2u);
        for (int ch = 0; ch < 2; ++ch)
        {
            // Equal addresses show that the block points into the caller's buffer and not into a
            // copy. For 1000 samples at a limit of 256 the offsets are 0, 256, 512 and 768.
            EXPECT_EQ (block.ins[(size_t) ch], input.getReadPointer (ch) + position) << "block " << i;
            EXPECT_EQ (block.outs[(size_t) ch], output.getWritePointer (ch) + position) << "block " << i;
        }
        position += block.numSamples;
    }

    enforcer.audioDeviceStopped();
    EXPECT_EQ (inner.stops, 1);
}

// Full blocks come first and the remainder last: 1000 = 3 * 256 + 232 and 129 = 2 * 64 + 1. A
// callback of exactly 256 must not leave an empty block behind it.
INSTANTIATE_TEST_SUITE_P (Splits, CallbackMaxSizeEnforcerSplit,
                          ::testing::Values (SplitCase { 256, 1000, { 256, 256, 256, 232 } },
                                             SplitCase { 256, 256, { 256 } },
                                             SplitCase { 256, 100, { 100 } },
                                             SplitCase { 128, 0, {} },
                                             SplitCase { 64, 129, { 64, 64, 1 } }));

TEST (CallbackMaxSizeEnforcer, PassesOnNoMoreChannelsThanTheDeviceAnnounced)
{
    // One input and two outputs are announced, while the callback below brings two of each; the
    // extra input has to be dropped and both outputs kept.
    FakeDevice device (256, 1, 2);
    RecordingCallback inner;
    juce::KorvaneStandalonePluginHolder::CallbackMaxSizeEnforcer enforcer (inner);
    enforcer.audioDeviceAboutToStart (&device);

    juce::AudioBuffer<float> input (2, 256), output (2, 256);
    enforcer.audioDeviceIOCallbackWithContext (input.getArrayOfReadPointers(), 2, output.getArrayOfWritePointers(), 2, 256, {});

    ASSERT_EQ (inner.blocks.size(), 1u);
    EXPECT_EQ (inner.blocks[0].ins.size(), 1u);
    EXPECT_EQ (inner.blocks[0].outs.size(), 2u);
}

TEST (FirstDeviceSetup, OpensTheFirstInputAloneWith128SampleBuffers)
{
    using Setup = juce::AudioDeviceManager::AudioDeviceSetup;
    // Sets just the input bits and the buffer size and leaves the other fields at their defaults,
    // then returns what makeFirstDeviceSetup makes of them.
    const auto make = [] (std::initializer_list<int> inputBits, int bufferSize) {
        Setup s;
        for (auto bit : inputBits)
            s.inputChannels.setBit (bit);
        s.bufferSize = bufferSize;
        return juce::KorvaneStandalonePluginHolder::makeFirstDeviceSetup (s);
    };

    struct Case { Setup result; juce::BigInteger expectedInputs; int expectedBuffer; };
    juce::BigInteger first, firstAndThird, firstAndSecond;
    first.setBit (0);
    firstAndThird.setBit (0);
    firstAndThird.setBit (2);
    firstAndSecond.setBit (0);
    firstAndSecond.setBit (1);

    const Case cases[] = {
        { make ({}, 0), first, 128 },                   // nothing stored: first input alone, 128 samples
        { make ({ 1 }, 0), firstAndSecond, 128 },       // a single chosen input stays, the first joins it
        { make ({ 0, 1, 2 }, 512), firstAndThird, 512 }, // the second of several is dropped; a chosen size stays
    };

    for (const auto& c : cases)
    {
        // With this flag true, JUCE ignores the inputChannels mask and picks channels itself, so
        // the mask checked next would have no effect.
        EXPECT_FALSE (c.result.useDefaultInputChannels);
        EXPECT_EQ (c.result.inputChannels, c.expectedInputs);
        EXPECT_EQ (c.result.bufferSize, c.expectedBuffer);
    }
}
