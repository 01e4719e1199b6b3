/*
 * Checks how audio is carried between mono and stereo buffers, by the free copy function and by
 * the work buffer's own methods. The two differ when stereo goes into mono: the free function sums
 * both channels, while the adaptive copy takes the left one alone. The work buffer has to be given
 * its size, samples first and then channels, before anything is copied into it.
 */
#include <gtest/gtest.h>

#include "KX_core/buffers/OpalineBuffer.h"

namespace
{
juce::AudioBuffer<float> makeBuffer (std::initializer_list<std::vector<float>> channels)
{
    // The first channel sets the length, so the list must not be empty and no later channel may be
    // longer.
    juce::AudioBuffer<float> buffer ((int) channels.size(), (int) channels.begin()->size());
    int c = 0;
    for (const auto& samples : channels)
    {
        for (size_t i = 0; i < samples.size(); ++i)
            buffer.setSample (c, (int) i, samples[i]);
        ++c;
    }
    return buffer;
}

std::vector<float> channelOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    // Two pointers select the vector's range constructor; the copy lets a test compare a whole
    // channel at once.
    return { buffer.getReadPointer (channel), buffer.getReadPointer (channel) + buffer.getNumSamples() };
}
} // namespace

TEST (CopyBufferForAllChannelConfigs, CopiesBetweenLayouts)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> source;
        int destinationChannels;
        std::vector<std::vector<float>> expected;
    };

    const std::vector<float> left { 0.1f, 0.2f, 0.3f }, right { -0.4f, 0.5f, 0.25f };
    // The mono sum has no gain applied: 0.1 - 0.4 = -0.3, 0.2 + 0.5 = 0.7 and 0.3 + 0.25 = 0.55.
    Case cases[] = {
        { "mono into two channels feeds both", makeBuffer ({ left }), 2, { left, left } },
        { "stereo into mono gives the plain sum", makeBuffer ({ left, right }), 1, { { -0.3f, 0.7f, 0.55f } } },
        { "stereo into stereo copies each channel", makeBuffer ({ left, right }), 2, { left, right } },
        { "mono into mono", makeBuffer ({ right }), 1, { right } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> destination (c.destinationChannels, 3);
        destination.clear();
        // A leftover value that shows the copy overwrites the destination instead of adding to it.
        destination.setSample (0, 0, 9.0f);

        copyBufferForAllChannelConfigsFromTo (c.source, destination);

        for (int ch = 0; ch < c.destinationChannels; ++ch)
            for (int i = 0; i < 3; ++i)
                EXPECT_FLOAT_EQ (destination.getSample (ch, i), c.expected[(size_t) ch][(size_t) i]);
    }
}

TEST (CopyBufferForAllChannelConfigs, ClearSourceClearsAndLengthsNeverOverrun)
{
    juce::AudioBuffer<float> source (2, 4);
    source.clear();
    juce::AudioBuffer<float> destination (2, 4);
    destination.applyGain (0.0f);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (destination.getWritePointer (ch), 1.0f, 4);

    // The source is marked as cleared and the destination is full of ones, so skipping a cleared
    // source would leave the ones in place.
    copyBufferForAllChannelConfigsFromTo (source, destination);
    EXPECT_FLOAT_EQ (destination.getMagnitude (0, 4), 0.0f);

    // A destination longer than the source receives only what the source holds.
    const auto shortSource = makeBuffer ({ { 0.5f, 0.5f } });
    juce::AudioBuffer<float> longDestination (1, 8);
    longDestination.clear();
    copyBufferForAllChannelConfigsFromTo (shortSource, longDestination);
    EXPECT_FLOAT_EQ (longDestination.getSample (0, 1), 0.5f);
    EXPECT_FLOAT_EQ (longDestination.getSample (0, 2), 0.0f);
}

TEST (OpalineBuffer, MakeMonoFromStereoScalesTheSourceAndSumsIt)
{
    auto source = makeBuffer ({ { 1.0f, 0.5f }, { 0.5f, -0.5f } });
    OpalineBuffer work;
    work.setBufferConfig (2, 1);

    // The gain k is 10 to the power -0.3, about 0.501 or -6 dB. Sample 0 becomes k * (1.0 + 0.5),
    // about 0.752, and sample 1 cancels to 0. The source is scaled in place, so a caller loses its
    // original level.
    work.makeMonoFromStereo (source);

    const auto k = std::pow (10.0f, -0.3f);
    EXPECT_NEAR (k, 0.501f, 0.001f);
    EXPECT_FLOAT_EQ (work.buf.getSample (0, 0), k * 1.5f);
    EXPECT_FLOAT_EQ (work.buf.getSample (0, 1), 0.0f);
    EXPECT_FLOAT_EQ (source.getSample (0, 0), k);
    EXPECT_FLOAT_EQ (source.getSample (1, 1), -0.5f * k);
}

TEST (OpalineBuffer, CopyAdaptiveFromFollowsTheWorkBuffersWidth)
{
    const auto stereo = makeBuffer ({ { 0.1f, 0.2f }, { 0.3f, 0.4f } });
    const auto mono = makeBuffer ({ { 0.7f, 0.8f } });
    OpalineBuffer work;

    work.setBufferConfig (2, 2);
    work.copyAdaptiveFrom (stereo);
    EXPECT_EQ (channelOf (work.buf, 0), channelOf (stereo, 0));
    EXPECT_EQ (channelOf (work.buf, 1), channelOf (stereo, 1));

    // A mono source has no second channel to read: both channels carry it.
    work.copyAdaptiveFrom (mono);
    EXPECT_EQ (channelOf (work.buf, 0), channelOf (mono, 0));
    EXPECT_EQ (channelOf (work.buf, 1), channelOf (mono, 0));

    work.setBufferConfig (2, 1);
    // With one channel in the work buffer, the right channel is dropped, not mixed in.
    work.copyAdaptiveFrom (stereo);
    EXPECT_EQ (work.buf.getNumChannels(), 1);
    EXPECT_EQ (channelOf (work.buf, 0), channelOf (stereo, 0));
}

TEST (OpalineBuffer, SetBufferConfigClearsAndReusesItsAllocation)
{
    OpalineBuffer work;
    work.setBufferConfig (512, 2);
    juce::FloatVectorOperations::fill (work.buf.getWritePointer (0), 1.0f, 512);
    // The address is kept to show that shrinking from 512 to 64 samples does not allocate again.
    const auto* storage = work.buf.getReadPointer (0);

    work.setBufferConfig (64, 2);
    EXPECT_EQ (work.buf.getNumSamples(), 64);
    EXPECT_EQ (work.buf.getReadPointer (0), storage);
    EXPECT_FLOAT_EQ (work.buf.getMagnitude (0, 64), 0.0f);
    EXPECT_TRUE (work.buf.hasBeenCleared());

    // Writing a sample also drops JUCE's cleared flag, so the next call has real data to wipe.
    work.buf.setSample (1, 3, 0.5f);
    work.setBufferConfig (64, 2); // same size: still cleared
    EXPECT_FLOAT_EQ (work.buf.getSample (1, 3), 0.0f);
}
