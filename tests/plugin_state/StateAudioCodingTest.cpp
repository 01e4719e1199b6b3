/*
 * Checks how an impulse response is carried inside a saved state: written as a WAV, turned into
 * base-64 text, then decoded and brought to a requested sample rate. The first tests follow that
 * path in both directions and pin down format, length and interpolation delay against computed
 * values. The later ones feed the decoder WAV images built by the test helpers, since the encoder
 * would not produce such input, and expect an empty buffer for a refusal. The length limit is
 * compared with the one for files read from disk, and the oversized-frame test also covers the
 * preset loader. No state is shared between tests.
 */
#include "Tonewick_core/state/StateAudioCoding.h"
#include "Tonewick_core/cabinet/ImpulseResponseFileReader.h"

#include "PluginStateTestSupport.h"
#include "common/RawAudioFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <limits>
#include <tuple>

using plugin_state_test::makeResponse;
using plugin_state_test::sameSamples;
using test_support::makeWavImage;

namespace
{
std::unique_ptr<juce::AudioFormatReader> readerOf (const juce::MemoryBlock& image)
{
    // The stream takes its own copy of the bytes and the reader owns the stream, so the result
    // stays valid after the image is gone. The second flag deletes the stream if no reader can be
    // made; the caller then gets null and must check for it.
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::MemoryInputStream (image, true), true));
}
} // namespace

TEST (StateAudioCoding, EmbedsTheFirstChannelAsAOneChannelFloatWavAndReadsItBackBitForBit)
{
    // Two channels with different sign patterns, so the final comparison with channel 0 would fail
    // if the second channel or a mix had been embedded.
    const auto response = makeResponse (1000, 2);
    const auto text = audioBufferToBase64 (response, 44100.0);

    juce::MemoryBlock image;
    ASSERT_TRUE (image.fromBase64Encoding (text)); // JUCE's own base-64 form
    const auto reader = readerOf (image);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 1000);
    EXPECT_EQ (reader->metadataValues.size(), 0);

    // Decoding at the WAV's own rate bypasses the interpolator, which is what makes an exact
    // comparison possible.
    const auto decoded = base64ToAudioBuffer (text, 44100.0);
    ASSERT_EQ (decoded.getNumChannels(), 1);
    EXPECT_TRUE (sameSamples (decoded, 0, response, 0));
}

TEST (StateAudioCoding, WritesNothingWhenThereIsNothingToEmbed)
{
    // Three ways to have nothing to embed: no channels, channels without samples, and a sample
    // rate of 0.
    EXPECT_TRUE (audioBufferToBase64 ({}, 48000.0).isEmpty());
    EXPECT_TRUE (audioBufferToBase64 (juce::AudioBuffer<float> (1, 0), 48000.0).isEmpty());
    EXPECT_TRUE (audioBufferToBase64 (makeResponse (10), 0.0).isEmpty());

    juce::WavAudioFormat wav;
    // Filled beforehand so that a refused save can be seen to leave the caller's block untouched.
    juce::MemoryBlock block ("keep", 4);
    EXPECT_FALSE (saveBufferToMemoryBlock<32> (juce::AudioBuffer<float> (2, 0), block, 48000.0, wav));
    EXPECT_EQ (block, juce::MemoryBlock ("keep", 4));

    // The same block is reused: a successful save has to replace the old bytes, or the reader
    // would not find a WAV header at the start.
    ASSERT_TRUE (saveBufferToMemoryBlock<16> (makeResponse (64, 2), block, 48000.0, wav));
    const auto reader = readerOf (block);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->numChannels, 1u);
}

TEST (StateAudioCoding, DecodingBringsTheResponseToTheRequestedRate)
{
    // A slow sine, so the interpolated samples can be checked against the ideal ones.
    juce::AudioBuffer<float> sine (1, 4800);
    for (int i = 0; i < sine.getNumSamples(); ++i)
        sine.setSample (0, i, std::sin ((float) i * 0.01f));

    const auto text = audioBufferToBase64 (sine, 48000.0);

    // The interpolator runs two source samples behind; at the WAV's own rate it is not used.
    const struct { double rate; int length; double delay; } cases[] = {
        { 96000.0, 9600, 2.0 }, { 24000.0, 2400, 2.0 }, { 48000.0, 4800, 0.0 }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        const auto decoded = base64ToAudioBuffer (text, c.rate);
        ASSERT_EQ (decoded.getNumSamples(), c.length);

        // Source samples per output sample. At 96 kHz the step is 0.5, so output 100 lies at
        // source position 100 * 0.5 - 2 = 48 and should be sin (0.48); at 24 kHz the step is 2 and
        // the position is 198.
        const auto step = 48000.0 / c.rate;
        // The first and last 100 samples are left out, as the interpolator has no full history at
        // the start.
        for (int i = 100; i < c.length - 100; i += 97)
            EXPECT_NEAR (decoded.getSample (0, i), std::sin ((i * step - c.delay) * 0.01), 1.0e-4) << i;
    }
}

TEST (StateAudioCoding, ResampleBufferGivesEveryChannelTheShortenedLength)
{
    // The destination starts with the wrong shape on purpose: the call must resize it to the
    // source's 2 channels and to 1001 / 2 = 500.5, cut down to 500 samples.
    juce::AudioBuffer<float> source (2, 1001), destination (5, 7);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (source.getWritePointer (c), c == 0 ? 1.0f : -0.5f, 1001);

    resampleBuffer (source, destination, 2.0);

    ASSERT_EQ (destination.getNumChannels(), 2);
    ASSERT_EQ (destination.getNumSamples(), 500);
    // Past the interpolator's five-sample history a constant stays constant, to the end.
    EXPECT_FLOAT_EQ (destination.getSample (0, 499), 1.0f);
    EXPECT_FLOAT_EQ (destination.getSample (1, 499), -0.5f);
}

TEST (StateAudioCoding, RefusesWhatNoSavedStateShouldCarry)
{
    const auto fine = makeResponse (480);
    const auto wavText = [] (const juce::AudioBuffer<float>& buffer, double rate) {
        return makeWavImage (buffer, rate).toBase64Encoding();
    };

    // The WAV rows each spoil one property or the target rate. In JUCE's base-64 form the number
    // before the dot is the byte count, and eight characters carry only 6 bytes, far from
    // 2000000000. NaN has its own row because every ordered comparison with it is false, so a
    // check for "too low or too high" alone would let it pass.
    const struct
    {
        const char* name;
        juce::String text;
        double targetRate;
    } cases[] = {
        { "garbage", "this is no audio", 48000.0 },
        { "a byte count the text cannot carry", "2000000000.abcdefgh", 48000.0 },
        { "a negative byte count", "-5.abcdefgh", 48000.0 },
        { "base-64 of something else", juce::MemoryBlock ("plain text, no RIFF", 19).toBase64Encoding(), 48000.0 },
        { "a WAV at 1 GHz", wavText (fine, 1.0e9), 48000.0 },
        { "a WAV at 4 kHz", wavText (fine, 4000.0), 48000.0 },
        { "a WAV without samples", wavText (juce::AudioBuffer<float> (1, 0), 48000.0), 48000.0 },
        { "a target rate of 0", wavText (fine, 48000.0), 0.0 },
        { "a target rate of 1 MHz", wavText (fine, 48000.0), 1.0e6 },
        { "a target rate that is not a number", wavText (fine, 48000.0), std::numeric_limits<double>::quiet_NaN() },
    };

    for (const auto& c : cases)
    {
        const auto decoded = base64ToAudioBuffer (c.text, c.targetRate);
        EXPECT_EQ (decoded.getNumSamples(), 0) << c.name;
    }
}

TEST (StateAudioCoding, KeepsAtMostOneSecondOfAtMostTwoChannels)
{
    // Three seconds are shortened to one and the third channel is dropped, whereas a response over
    // the length limit is refused outright.
    const auto longWide = makeWavImage (makeResponse (3 * 48000, 3), 48000.0).toBase64Encoding();
    const auto decoded = base64ToAudioBuffer (longWide, 48000.0);

    EXPECT_EQ (decoded.getNumChannels(), 2);
    EXPECT_EQ (decoded.getNumSamples(), 48000);
}

// A response in a state is held to the length Load IR allows a file, by the same constant: a
// state once carried a 16-second response that the button refused.
TEST (StateAudioCoding, AnEmbeddedResponseIsAcceptedExactlyAsLongAsLoadIrAcceptsTheFile)
{
    constexpr double rate = 8000.0;
    const auto limit = (int) (ImpulseResponseFileReader::maximumFileSeconds * rate);
    ASSERT_EQ (state_audio::longestSeconds, ImpulseResponseFileReader::maximumFileSeconds);

    const struct { const char* name; int samples; bool accepted; } cases[] = {
        { "one second", (int) rate, true },
        { "exactly the limit", limit, true },
        { "one sample more", limit + 1, false },
        { "16 s", 16 * (int) rate, false },
    };

    for (const auto& c : cases)
    {
        // A new AudioBuffer holds undefined samples, hence the clear before the single non-zero
        // sample is set.
        juce::AudioBuffer<float> response (1, c.samples);
        response.clear();
        response.setSample (0, 0, 0.5f);
        const auto image = makeWavImage (response, rate, 16);

        // The stream only refers to the image's bytes here, so the image must outlive the read.
        const auto fromFile = ImpulseResponseFileReader::read (std::make_unique<juce::MemoryInputStream> (image, false));
        const auto fromState = decodeEmbeddedResponse (image.toBase64Encoding());
        const auto fromStateAtARate = base64ToAudioBuffer (image.toBase64Encoding(), 48000.0);

        // Only acceptance is compared, not length, because decoding to a rate also shortens the
        // response to one second.
        EXPECT_EQ (fromFile.wasOk(), c.accepted) << c.name << ": " << fromFile.message;
        EXPECT_EQ (fromState.samples.getNumSamples() > 0, c.accepted) << c.name;
        EXPECT_EQ (fromStateAtARate.getNumSamples() > 0, c.accepted) << c.name;
    }
}

// JUCE's readers never step through a frame larger than their buffer: a state whose response is a
// WAV of 2,000 channels once froze the host that opened the project. Refused before any sample is
// read, in a state and in a preset's response slot alike.
TEST (StateAudioCoding, AResponseWhoseFramesNoReaderCanStepThroughIsRefusedAtOnce)
{
    const auto image = test_support::RawWave { .channels = 2000, .numFrames = 8 }.image(); // 8,000-byte frames

    // The explicit launch policy matters: a deferred task would never start under wait_for, which
    // would then report "deferred" instead of "ready" and look like a hang.
    auto answered = std::async (std::launch::async, [&image] {
        juce::WavAudioFormat wav;
        juce::AudioBuffer<float> preset;
        return std::make_tuple (decodeEmbeddedResponse (image.toBase64Encoding()).samples.getNumSamples(),
                                base64ToAudioBuffer (image.toBase64Encoding(), 48000.0).getNumSamples(),
                                kx::ir_state::loadDataToBuffer (image.getData(), image.getSize(), preset, 48000.0, wav, 0));
    });

    // Returning from the test would not help here, as the destructor of a future from std::async
    // waits for its task; _Exit skips destructors and still reports failure through the exit code.
    if (answered.wait_for (std::chrono::seconds (30)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the response held the reader for over 30 seconds";
        std::_Exit (1); // the reader's thread cannot be stopped
    }

    const auto [embedded, atARate, intoAPreset] = answered.get();
    EXPECT_EQ (embedded, 0);
    EXPECT_EQ (atARate, 0);
    EXPECT_FALSE (intoAPreset);
}
