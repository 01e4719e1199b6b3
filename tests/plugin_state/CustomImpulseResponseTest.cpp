/*
 * Checks what setCustomIRPath does with files it should accept and with paths it should refuse. An
 * accepted response is cut to its first second, held with its own rate and selected as the custom
 * cabinet. A refused one raises a single error flag and leaves the held response, its path, the
 * cabinet choice and the saved state as they were. Each table row gets a processor of its own, so
 * no row depends on the one before it.
 */
#include "PluginStateTestSupport.h"

#include "Tonewick_core/cabinet/ImpulseResponseFileReader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace plugin_state_test;

TEST (CustomImpulseResponse, LoadsTheFirstSecondAndSelectsIt)
{
    // The 3 s file has 144000 samples and keeps 48000. Half a second, 22050 samples at 44.1 kHz,
    // is shorter than the cut and stays whole. The last row has 120000 samples at 8 kHz, sits
    // exactly on the longest accepted duration and keeps 8000.
    const struct
    {
        const char* name;
        int length, channels;
        double rate;
        int keptChannels, keptLength;
    } cases[] = {
        { "3 s at 48 kHz", 3 * 48000, 1, 48000.0, 1, 48000 },
        { "half a second of stereo at 44.1 kHz", 22050, 2, 44100.0, 2, 22050 },
        { "exactly 15 s at 8 kHz", 15 * 8000, 1, 8000.0, 1, 8000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ResponseFile file (makeResponse (c.length, c.channels), c.rate, 24);
        TonewickProcessor processor;

        EXPECT_TRUE (processor.setCustomIRPath (file.path()));

        const auto& held = processor.getCustomImpulseResponse();
        EXPECT_EQ (held.getSamples().getNumChannels(), c.keptChannels);
        EXPECT_EQ (held.getSamples().getNumSamples(), c.keptLength);
        EXPECT_EQ (held.getSampleRate(), c.rate);
        EXPECT_EQ (juce::String (processor.getCustomIRPath()), file.path());
        EXPECT_EQ (processor.cabIrValue.load(), (int) CabProcessor::customCabinet);
        EXPECT_EQ (processor.cabProcessor->getSelectedIndex(), (int) CabProcessor::customCabinet);
        EXPECT_NE (processor.cabProcessor->getCustomImpulseResponse(), nullptr);
        EXPECT_EQ (raisedFlags (processor), 0);
    }
}

TEST (CustomImpulseResponse, AFailedLoadRaisesOneFlagAndKeepsThePreviousResponse)
{
    const ResponseFile previous (makeResponse (4800), 48000.0);
    const ResponseFile tooLong (makeResponse (16 * 8000), 8000.0, 16);
    // The size of 28 counts the 27 characters and the closing zero.
    const ResponseFile notAudio (juce::MemoryBlock ("plain text, no audio at all", 28));
    const ResponseFile noSamples (juce::AudioBuffer<float> (1, 0), 48000.0);
    const ResponseFile lowRate (makeResponse (400), 4000.0);

    // A pipe with no writer would block whoever opens it for reading, for ever.
    const auto fifo = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ir-fifo", "");
    // Without the pipe its row would merely repeat the missing file, so the test stops here if it
    // cannot be made.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // Each flag is a bit of its own, so comparing the sum for equality also shows that no second
    // flag was raised.
    constexpr int load = 1, read = 2, length = 4;
    const struct
    {
        const char* name;
        juce::String path;
        int flags;
    } cases[] = {
        { "a 16 s file", tooLong.path(), length },
        { "a missing file", "/nonexistent/folder/ir.wav", load },
        { "a file that is not audio", notAudio.path(), load },
        { "a WAV without samples", noSamples.path(), load },
        { "a WAV at 4 kHz", lowRate.path(), load },
        { "a folder", juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName(), load },
        { "a device", "/dev/zero", load },
        { "a pipe", fifo.getFullPathName(), load },
        { "a relative path", "ir.wav", load },
        { "no path", "", load },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TonewickProcessor processor;
        ASSERT_TRUE (processor.setCustomIRPath (previous.path()));
        // Loading the previous response selected the custom cabinet. Choosing another one now
        // makes it visible if a failed load selects the custom cabinet again.
        processor.cabIrValue = (int) CabProcessor::secondCabinet;
        // Taken after the cabinet change, so the comparison below covers the failed load and
        // nothing else.
        const auto stateBefore = stateOf (processor);

        EXPECT_FALSE (processor.setCustomIRPath (c.path));

        EXPECT_EQ (raisedFlags (processor), c.flags);
        EXPECT_EQ (juce::String (processor.getCustomIRPath()), previous.path());
        EXPECT_EQ (processor.getCustomImpulseResponse().getSamples().getNumSamples(), 4800);
        EXPECT_EQ (processor.cabIrValue.load(), (int) CabProcessor::secondCabinet);
        EXPECT_EQ (stateOf (processor), stateBefore);

        processor.resetNeedsToDisplayCustomIrError();
        EXPECT_EQ (raisedFlags (processor), 0);
    }

    fifo.deleteFile();
}
