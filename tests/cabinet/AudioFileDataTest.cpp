/*
 * Round-trips a small JUCE buffer through AudioFileData and back, then checks from a table which
 * combinations of channels, frames and sample rate count as empty.
 */
#include "audio_file_data/AudioFileData.h"

#include <gtest/gtest.h>

using audio_file_data::AudioFileData;
using audio_file_data::ChannelArrayBuffer;

TEST (AudioFileData, ConvertsToAndFromAudioBuffersSampleForSample)
{
    juce::AudioBuffer<float> buffer (2, 5);
    // Each sample encodes its position, so channel 1, frame 4 holds 14 and a swapped channel or
    // shifted frame changes the value.
    for (int channel = 0; channel < 2; ++channel)
        for (int n = 0; n < 5; ++n)
            buffer.setSample (channel, n, (float) (channel * 10 + n));

    const auto data = audio_file_data::fromAudioBuffer (buffer, 44100.0);
    EXPECT_EQ (data.sampleRate, 44100.0);
    EXPECT_EQ (data.frames.getNumChannels(), 2);
    EXPECT_EQ (data.frames.getNumFrames(), 5);
    EXPECT_EQ (data.frames.getSample (1, 4), 14.0f);

    const auto all = audio_file_data::toAudioBuffer (data);
    // Passing 1 limits the result to the first of the two channels.
    const auto firstOnly = audio_file_data::toAudioBuffer (data, 1);
    EXPECT_EQ (all.getNumChannels(), 2);
    EXPECT_EQ (firstOnly.getNumChannels(), 1);
    for (int n = 0; n < 5; ++n)
    {
        // Exact comparison works because small whole numbers are represented exactly in a float.
        EXPECT_EQ (all.getSample (1, n), buffer.getSample (1, n));
        EXPECT_EQ (firstOnly.getSample (0, n), buffer.getSample (0, n));
    }

    // Copies are independent of the original.
    auto copy = data;
    // If the copy shared storage, the original's 0 would become 99.
    copy.frames.getChannel (0)[0] = 99.0f;
    EXPECT_EQ (data.frames.getSample (0, 0), 0.0f);
}

TEST (AudioFileData, IsEmptyWithoutFramesOrWithoutASampleRate)
{
    struct Case { int channels; int frames; double rate; bool empty; };
    // After the valid first row, each row spoils one property; a negative rate counts as empty,
    // like zero.
    const Case cases[] = {
        { 1, 10, 48000.0, false },
        { 1, 10, 0.0, true },
        { 1, 0, 48000.0, true },
        { 0, 10, 48000.0, true },
        { 2, 10, -1.0, true },
    };

    for (const auto& c : cases)
    {
        AudioFileData data { c.rate, ChannelArrayBuffer<float> (c.channels, c.frames) };
        EXPECT_EQ (data.isEmpty(), c.empty) << c.channels << " channels, " << c.frames << " frames, " << c.rate << " Hz";
    }
}
