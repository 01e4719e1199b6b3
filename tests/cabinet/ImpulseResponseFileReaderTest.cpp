/*
 * Hands ImpulseResponseFileReader::read audio images built in memory, both well-formed and spoilt,
 * and checks the error code, the message and the samples that come back. The table-driven tests
 * pair an image with the outcome it must have, and small helpers patch bytes of an image into the
 * header that a row needs. The same contract runs through them: an accepted response has samples
 * and an empty message, while a refusal has a message and no samples. The last test overwrites
 * header bytes at random on a second thread, so that a read which never returns is reported
 * instead of blocking the run.
 */
#include "Tonewick_core/cabinet/ImpulseResponseFileReader.h"

#include "CabinetTestSupport.h"
#include "common/RawAudioFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <limits>

using Error = ImpulseResponseFileReader::Error;

namespace
{
/** A WAV image whose header claims a sample rate of 0. */
juce::MemoryBlock withZeroSampleRate (juce::MemoryBlock image)
{
    // The image was taken by value, so the patch lands in a private copy and the caller's block
    // stays as it was. If no "fmt " is found, the copy goes back unchanged.
    auto* bytes = static_cast<char*> (image.getData());
    // The bound keeps the four bytes written at i + 12 inside the block, and adding to i instead
    // of subtracting from the size avoids unsigned wrap-around on an image shorter than 16 bytes.
    for (size_t i = 0; i + 16 < image.getSize(); ++i)
        if (std::memcmp (bytes + i, "fmt ", 4) == 0)
        {
            // From the start of the chunk id, the rate lies behind 4 bytes of id, 4 of chunk size,
            // 2 of format tag and 2 of channel count, which makes 12. With "fmt " at byte 12 of
            // the image, bytes 24 to 27 are cleared.
            std::memset (bytes + i + 12, 0, 4);
            break;
        }
    return image;
}
} // namespace

// Checks the limits on length and channels together with the basic refusals. Length is judged on
// the whole file before the cut to one second: 15 s passes and keeps 8000 samples, 16 s is refused
// although its first second would be just as usable.
TEST (ImpulseResponseFileReader, KeepsTheFirstSecondOfUpToTwoChannelsAndRefusesWhatCannotBeUsed)
{
    using cabinet_test::makeResponse;
    using cabinet_test::makeWavImage;

    struct Case
    {
        const char* name;
        juce::MemoryBlock image;
        Error error;
        // Expected size of an accepted response. The zeros in refused rows are not compared, since
        // the size checks run only when the read succeeded.
        int channels, samples;
    };

    // The kept length is one second at the file's own rate, or less if the file is shorter: 144000
    // samples at 48 kHz become 48000, while 4000 samples at 8 kHz are half a second and stay
    // whole. In that second row the third channel is dropped.
    const Case cases[] = {
        { "3 s at 48 kHz", makeWavImage (makeResponse (3 * 48000), 48000.0, 16), Error::none, 1, 48000 },
        { "half a second, three channels", makeWavImage (makeResponse (4000, 3), 8000.0), Error::none, 2, 4000 },
        { "exactly 15 s", makeWavImage (makeResponse (15 * 8000), 8000.0, 16), Error::none, 1, 8000 },
        { "16 s", makeWavImage (makeResponse (16 * 8000), 8000.0, 16), Error::tooLong, 0, 0 },
        { "no samples", makeWavImage (juce::AudioBuffer<float> (1, 0), 48000.0), Error::noSamples, 0, 0 },
        { "no sample rate (refused by the WAV reader itself)", withZeroSampleRate (makeWavImage (makeResponse (100), 48000.0)), Error::unreadable, 0, 0 },
        { "not audio", juce::MemoryBlock ("plain text, no audio at all", 28), Error::unreadable, 0, 0 },
    };

    for (const auto& c : cases)
    {
        // The false tells the stream to refer to the block's memory without copying it, so c.image
        // has to stay alive during the read; the cases array sees to that.
        const auto result = ImpulseResponseFileReader::read (std::make_unique<juce::MemoryInputStream> (c.image, false));
        EXPECT_EQ (result.error, c.error) << c.name << ": " << result.message;
        EXPECT_EQ (result.wasOk(), c.error == Error::none) << c.name;
        EXPECT_EQ (result.message.isEmpty(), c.error == Error::none) << c.name;
        if (result.wasOk())
        {
            EXPECT_EQ (result.samples.getNumChannels(), c.channels) << c.name;
            EXPECT_EQ (result.samples.getNumSamples(), c.samples) << c.name;
            EXPECT_GT (result.sampleRate, 0.0) << c.name;
            // A buffer of the right size could still hold nothing but zeros, so this asks for at
            // least one non-zero sample in the first channel.
            EXPECT_GT (result.samples.getMagnitude (0, 0, result.samples.getNumSamples()), 0.0f) << c.name;
        }
    }

    // Uses the overload that takes a file. A path that does not exist has its own error, distinct
    // from the one for content that cannot be decoded.
    const auto missing = ImpulseResponseFileReader::read (juce::File ("/nonexistent/folder/cabinet.wav"));
    EXPECT_EQ (missing.error, Error::missingFile);
}

// Ties each kind of refusal to words that must appear in its message, and puts the silence and
// sample rate limits between neighbouring cases: -86 dB is silent while -40 dB is accepted, and
// 7,999 Hz is too low while other rows are read at 8000 Hz.
TEST (ImpulseResponseFileReader, RefusalsSayWhyInWordsTheUserCanAct)
{
    using cabinet_test::makeResponse;
    using cabinet_test::makeWavImage;

    // Takes the buffer by value and returns it, so every row damages a response of its own.
    const auto withSample = [] (juce::AudioBuffer<float> response, int channel, int index, float value)
    {
        response.setSample (channel, index, value);
        return response;
    };

    // A new AudioBuffer does not have zeroed samples, so the clear is what makes this silent. The
    // two buffers below are copies and inherit the silence, apart from the one sample each sets.
    juce::AudioBuffer<float> zeros (2, 4800);
    zeros.clear();
    auto inaudible = zeros;
    inaudible.setSample (0, 10, 5.0e-5f); // -86 dB: nothing a listener could hear through it
    // The audible sample, 0.01 or -40 dB, is on the second channel only: a silence check that
    // looked at the first channel alone would refuse this response.
    auto quietButAudible = zeros;
    quietButAudible.setSample (1, 10, 0.01f);

    const auto infinity = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        juce::MemoryBlock image;
        Error error;
        const char* reasonMentions;
    };

    // The bad samples sit at the first index, in the middle and at the very end of the second
    // channel (4799 of 4800), so a scan that stops early or skips a channel fails. Integer samples
    // cannot hold a NaN or an infinity, so those rows must not ask for 16 bits. The rows with a
    // refused rate have just 800 samples, about 0.1 s at 7999 Hz, which keeps the length limit out
    // of play.
    const Case cases[] = {
        { "a NaN in the middle", makeWavImage (withSample (makeResponse (4800), 0, 2400, std::numeric_limits<float>::quiet_NaN()), 48000.0), Error::nonFiniteSamples, "NaN" },
        { "an infinity first", makeWavImage (withSample (makeResponse (4800), 0, 0, infinity), 48000.0), Error::nonFiniteSamples, "infinity" },
        { "minus infinity on the second channel", makeWavImage (withSample (makeResponse (4800, 2), 1, 4799, -infinity), 48000.0), Error::nonFiniteSamples, "NaN" },
        { "all zeros", makeWavImage (zeros, 48000.0), Error::silent, "silent" },
        { "one sample at -86 dB", makeWavImage (inaudible, 48000.0), Error::silent, "silent" },
        { "one sample at -40 dB", makeWavImage (quietButAudible, 48000.0), Error::none, "" },
        { "no samples", makeWavImage (juce::AudioBuffer<float> (1, 0), 48000.0), Error::noSamples, "no samples" },
        { "7,999 Hz", makeWavImage (makeResponse (800), 7999.0), Error::unsupportedSampleRate, "7,999 Hz" },
        { "1 GHz", makeWavImage (makeResponse (800), 1.0e9), Error::unsupportedSampleRate, "1,000,000,000 Hz" },
        { "16 s gives the limit", makeWavImage (makeResponse (16 * 8000), 8000.0, 16), Error::tooLong, "limit is 15 seconds" },
        { "not audio", juce::MemoryBlock ("plain text, no audio at all", 28), Error::unreadable, "not an audio file" },
    };

    for (const auto& c : cases)
    {
        const auto result = ImpulseResponseFileReader::read (std::make_unique<juce::MemoryInputStream> (c.image, false));
        EXPECT_EQ (result.error, c.error) << c.name << ": " << result.message;
        EXPECT_TRUE (result.message.contains (c.reasonMentions)) << c.name << ": " << result.message;
        // A refused response must not leave its samples in the result, even where decoding got far
        // enough to inspect them.
        EXPECT_EQ (result.samples.getNumSamples() > 0, c.error == Error::none) << c.name;
    }
}

// Load IR names what is wrong with a file the decoder refuses, or whose header gives more audio
// than it holds, from the header itself, for WAV and AIFF alike: it used to call a 64-bit WAV "not
// an audio file" and a size field that lies a file that "lasts 22369.6 seconds".
TEST (ImpulseResponseFileReader, AFileItCannotUseIsRefusedForTheReasonItsHeaderGives)
{
    using test_support::RawAiff;
    using test_support::RawWave;

    // AIFF stores the sample size as a big-endian 16-bit number, high byte first, at offsets 26
    // and 27 when COMM is the first chunk. 60000 is 0xEA60, so 0xEA goes to byte 26 and 0x60 to
    // byte 27.
    const auto withAiffBits = [] (juce::MemoryBlock image, int bits) {
        auto* bytes = static_cast<juce::uint8*> (image.getData());
        bytes[8 + 4 + 8 + 6] = (juce::uint8) (bits >> 8); // FORM header, "AIFF", COMM header, channels and frames
        bytes[8 + 4 + 8 + 7] = (juce::uint8) (bits & 0xff);
        return image;
    };
    // Changes the four-byte id alone and leaves the fields behind it in little-endian order, so
    // the expected refusal has to come from the id.
    const auto bigEndian = [] (juce::MemoryBlock image) {
        std::memcpy (image.getData(), "RIFX", 4);
        return image;
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock image;
        Error error;
        const char* message;
    };

    // The durations in the messages follow from the claimed sizes. 0xffffffff bytes at 192000
    // bytes per second (48 kHz, 4 bytes per frame) are 22369.6 s, and 0xfffffff0 frames at 48 kHz
    // are 89478.5 s. Both sizes have the top bit set, so they must be handled as unsigned numbers,
    // or they would turn negative.
    const Case cases[] = {
        { "64-bit float WAV", RawWave { .bitsPerSample = 64 }.image(), Error::unreadable,
          "It is a WAV file of 64-bit floating-point samples, which the plug-in does not read" },
        { "text", juce::MemoryBlock ("just some words, no audio", 25), Error::unreadable, "It is not an audio file in a format the plug-in reads" },
        { "WAV at 0 Hz", RawWave { .sampleRate = 0 }.image(), Error::unreadable, "Its header gives a sample rate of 0 Hz." },
        { "WAV at 4 GHz", RawWave { .sampleRate = 4000000000u }.image(), Error::unreadable, "sample rate of 4,000,000,000 Hz" },
        { "WAV without channels", RawWave { .channels = 0 }.image(), Error::unreadable, "Its header gives 0 channels." },
        { "AIFF at a rate that is not a number", RawAiff { .sampleRate = std::numeric_limits<double>::quiet_NaN() }.image(), Error::unreadable,
          "Its header gives a sample rate that is not a number." },
        { "WAV whose size field is all ones", RawWave { .claimedDataBytes = 0xffffffffu }.image(), Error::damagedHeader,
          "Its header is damaged: it gives 22369.6 seconds of audio, but the file holds only 0.1 seconds." },
        { "AIFF that gives 0xfffffff0 frames", RawAiff { .numFrames = 0xfffffff0u }.image(), Error::damagedHeader,
          "Its header is damaged: it gives 89478.5 seconds of audio, but the file holds only 0.1 seconds." },
        { "big-endian WAV", bigEndian (RawWave {}.image()), Error::unreadable, "It is a big-endian WAV file (RIFX), which the plug-in does not read." },
        { "damaged FLAC", juce::MemoryBlock ("fLaC and then nothing a decoder wants", 36), Error::unreadable,
          "It is a damaged FLAC file: its first metadata block is not its stream information." },
        { "AIFF of 60000-bit samples", withAiffBits (RawAiff {}.image(), 60000), Error::unreadable,
          "Its header gives 60000 bits per sample; the plug-in reads 8 to 32." },
        // Counts above 32767 as written, not as the signed numbers JUCE reads them as.
        { "AIFF of 40000 channels", RawAiff { .channels = 40000, .numFrames = 4, .framesWritten = 4 }.image(), Error::unreadable, "Its header gives 40000 channels;" },
        { "WAV of 40000 channels", RawWave { .channels = 40000, .numFrames = 4 }.image(), Error::unreadable, "Its header gives 40000 channels;" },
        { "honest AIFF", RawAiff {}.image(), Error::none, "" },
    };

    for (const auto& c : cases)
    {
        const auto result = ImpulseResponseFileReader::read (std::make_unique<juce::MemoryInputStream> (c.image, false));
        EXPECT_EQ (result.error, c.error) << c.name << ": " << result.message;
        EXPECT_TRUE (result.message.contains (c.message)) << c.name << ": " << result.message;
        EXPECT_EQ (result.message.isEmpty(), c.error == Error::none) << c.name;
    }
}

namespace
{
// Declared ahead so that the test can start it; the definition follows in the same unnamed
// namespace.
void readDamagedHeaders();
} // namespace

// Whatever a damaged header says, the reader answers at once: a response, or a refusal with a
// reason. An AIFF whose channel count JUCE took as billions once held it for good.
TEST (ImpulseResponseFileReader, EveryDamageToAHeaderIsAnsweredWithAResponseOrAReason)
{
    // The async policy forces a real thread. A deferred task would not start until somebody waited
    // on it without a time limit, and wait_for would then never report it as ready.
    auto answered = std::async (std::launch::async, [] { readDamagedHeaders(); });

    // Returning from here would not end the test: the destructor of a future made by std::async
    // waits for its task. Leaving through _Exit skips destructors and so avoids that wait.
    if (answered.wait_for (std::chrono::seconds (60)) != std::future_status::ready)
    {
        ADD_FAILURE() << "a damaged header held the reader for over a minute";
        std::_Exit (1); // the reader's thread cannot be stopped
    }
}

namespace
{
// Damages four kinds of header 500 times each, 2000 reads in all. It returns void because the
// ASSERT macros leave the function with a plain return.
void readDamagedHeaders()
{
    using test_support::RawAiff;
    using test_support::RawWave;

    const juce::MemoryBlock originals[] = { RawWave { .numFrames = 480 }.image(), RawWave { .numFrames = 480, .rf64 = true }.image(),
                                            RawAiff { .numFrames = 480, .framesWritten = 480 }.image(),
                                            RawAiff { .numFrames = 480, .framesWritten = 480, .compression = "NONE" }.image() };
    // A fixed seed repeats the same sequence of damage on each run, so a failure can be
    // reproduced.
    juce::Random random (47);

    for (const auto& original : originals)
    {
        for (int attempt = 0; attempt < 500; ++attempt)
        {
            // Each attempt starts from a fresh copy, so damage does not pile up from one attempt
            // to the next.
            auto image = original;
            auto* bytes = static_cast<juce::uint8*> (image.getData());
            // One to four bytes at offsets 0 to 79 are overwritten, so an original must be at
            // least 80 bytes long. An offset can come up twice and a byte can be given its old
            // value, so some attempts change less, or nothing at all.
            for (int flips = 1 + random.nextInt (4); flips > 0; --flips)
                bytes[random.nextInt (80)] = (juce::uint8) random.nextInt (256);

            const auto result = ImpulseResponseFileReader::read (std::make_unique<juce::MemoryInputStream> (image, false));
            // Damage may leave the file readable, so either outcome is accepted; what must hold is
            // that the result agrees with itself.
            ASSERT_EQ (result.wasOk(), result.message.isEmpty()) << "attempt " << attempt << ": " << result.message;
            ASSERT_EQ (result.wasOk(), result.samples.getNumSamples() > 0) << "attempt " << attempt;
        }
    }
}
} // namespace
