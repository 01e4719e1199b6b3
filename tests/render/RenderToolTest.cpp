#include <gtest/gtest.h>

#include "common/ChunkedAudioFiles.h"
#include "common/CompressedAudioFiles.h"
#include "common/RawAudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

namespace
{
const juce::File renderTool { TONEWICK_RENDER_TOOL };
const juce::File bundle { TONEWICK_VST3_BUNDLE };

struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

RunResult runTool (juce::StringArray arguments)
{
    arguments.insert (0, renderTool.getFullPathName());
    arguments.insert (1, "--plugin");
    arguments.insert (2, bundle.getFullPathName());

    juce::ChildProcess process;
    RunResult result;

    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;

    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    result.exitCode = (int) process.getExitCode();
    return result;
}

void writeSine (const juce::File& file, double rate, int channels, int numSamples)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, 0.25f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / (float) rate));

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned int) channels, 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
}

class RenderToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("render-test");
        ASSERT_TRUE (folder.createDirectory());
        input = folder.getChildFile ("in.wav");
        output = folder.getChildFile ("out.wav");
        writeSine (input, 44100.0, 1, 8820);
    }

    void TearDown() override { folder.deleteRecursively(); }

    struct InputCase
    {
        const char* name;
        juce::MemoryBlock image;
        int exitCode;
        const char* message;
    };

    /** Renders each file, of 4,800 frames at 48 kHz when it renders: its exit code, what the tool
        says, and an output (with the plug-in's 6 s tail) only when it renders. */
    void renderEach (const std::vector<InputCase>& cases);

    juce::File folder, input, output;
};
} // namespace

TEST_F (RenderToolTest, RendersAtTheRequestedRateAndReportsLevels)
{
    const auto result = runTool ({ "--set", "DSP-Quality=Normal", "--set", "Reverb On=0", "--set", "Room=0", "--rate", "48000", "--block", "100",
                                   input.getFullPathName(), output.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    EXPECT_TRUE (result.output.contains ("Output: " + output.getFullPathName())) << result.output;
    EXPECT_TRUE (result.output.contains ("Peak: ")) << result.output;
    EXPECT_TRUE (result.output.contains ("RMS: ")) << result.output;
    EXPECT_TRUE (result.output.contains ("Real-time factor: ")) << result.output;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (output));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    // The input, then the plug-in's 6 s tail.
    EXPECT_EQ (reader->lengthInSamples, 9600 + 6 * 48000);

    // The tone comes out through amplifier and cabinet: audible, within full scale, the same on
    // both channels of a mono input, and rich in harmonics a pure tone does not have.
    juce::AudioBuffer<float> rendered (2, 9600);
    reader->read (&rendered, 0, 9600, 0, true, true);
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_GT (rendered.getMagnitude (channel, 1000, 8000), 0.01f) << channel;
        EXPECT_LT (rendered.getMagnitude (channel, 0, 9600), 1.0f) << channel;
    }
    for (int i = 0; i < 9600; i += 101)
        ASSERT_EQ (rendered.getSample (0, i), rendered.getSample (1, i)) << i;

    // What is left after taking out the best-fitting 220 Hz sine and offset: harmonics and noise,
    // which a linear chain would not add to a pure tone (about 0.25 % of the energy with the
    // current models at their default gain).
    double sinSum[3][3] = {}, rhs[3] = {}, energy = 0.0, mean = 0.0;
    for (int i = 1000; i < 9000; ++i)
        mean += rendered.getSample (0, i) / 8000.0;
    for (int i = 1000; i < 9000; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * 220.0 * i / 48000.0;
        const double basis[3] = { std::sin (phase), std::cos (phase), 1.0 };
        const auto y = (double) rendered.getSample (0, i);
        for (int r = 0; r < 3; ++r)
        {
            rhs[r] += basis[r] * y;
            for (int c = 0; c < 3; ++c)
                sinSum[r][c] += basis[r] * basis[c];
        }
        energy += (y - mean) * (y - mean);
    }
    // The basis is nearly orthogonal over whole periods; solve the 3x3 system by Cramer's rule.
    const auto det3 = [] (const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
             + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    double coefficient[3];
    for (int k = 0; k < 3; ++k)
    {
        double m[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m[r][c] = c == k ? rhs[r] : sinSum[r][c];
        coefficient[k] = det3 (m) / det3 (sinSum);
    }
    double residual = 0.0;
    for (int i = 1000; i < 9000; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * 220.0 * i / 48000.0;
        const auto fit = coefficient[0] * std::sin (phase) + coefficient[1] * std::cos (phase) + coefficient[2];
        residual += std::pow (rendered.getSample (0, i) - fit, 2.0);
    }
    EXPECT_GT (residual / energy, 5.0e-4) << "the tone came out as a pure tone";
}

TEST_F (RenderToolTest, WithThePowerOffTheRenderEqualsItsInputSampleForSampleAtEveryRate)
{
    // The tool takes the plug-in's latency off the front of the render; with the power off the
    // plug-in plays its latency-aligned dry input, so what comes out is what went in.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto numSamples = (int) rate / 5;
        writeSine (input, rate, 1, numSamples);

        const auto result = runTool ({ "--set", "Power=Off", "--block", "256", input.getFullPathName(), output.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> inReader (formats.createReaderFor (input)), outReader (formats.createReaderFor (output));
        ASSERT_NE (inReader, nullptr);
        ASSERT_NE (outReader, nullptr);
        ASSERT_EQ (outReader->sampleRate, rate);
        ASSERT_GE (outReader->lengthInSamples, numSamples);

        juce::AudioBuffer<float> dry (1, numSamples), rendered ((int) outReader->numChannels, numSamples);
        inReader->read (&dry, 0, numSamples, 0, true, false);
        outReader->read (&rendered, 0, numSamples, 0, true, true);

        for (int channel = 0; channel < rendered.getNumChannels(); ++channel)
        {
            int differing = 0, firstDiffering = -1;
            for (int i = 0; i < numSamples; ++i)
                if (rendered.getSample (channel, i) != dry.getSample (0, i) && differing++ == 0)
                    firstDiffering = i;
            EXPECT_EQ (differing, 0) << "channel " << channel << ", first at sample " << firstDiffering;
        }
        outReader.reset();
        output.deleteFile();
    }
}

TEST_F (RenderToolTest, FailuresExitNonZeroAndLeaveTheOutputAlone)
{
    const auto unreadable = folder.getChildFile ("notes.wav");
    unreadable.replaceWithText ("not audio");

    const juce::String sentinel = "an earlier render";

    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };

    const Case cases[] = {
        { { folder.getChildFile ("missing.wav").getFullPathName(), output.getFullPathName() }, "Input file not found" },
        { { unreadable.getFullPathName(), output.getFullPathName() }, "Cannot read" },
        { { "--set", "Tone=11", input.getFullPathName(), output.getFullPathName() }, "Unknown parameter \"Tone\"" },
        { { "--set", "DSP-Quality=Ultra", input.getFullPathName(), output.getFullPathName() }, "Bad value \"Ultra\"" },
        { { "--block", "0", input.getFullPathName(), output.getFullPathName() }, "Bad --block" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        output.replaceWithText (sentinel);

        const auto result = runTool (c.arguments);

        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_EQ (output.loadFileAsString(), sentinel);
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 3) << "no temporary file is left behind";
    }
}

namespace
{
using test_support::RawAiff;
using test_support::RawWave;

juce::int64 lengthOf (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return reader != nullptr ? reader->lengthInSamples : -1;
}

void RenderToolTest::renderEach (const std::vector<InputCase>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        file.replaceWithData (c.image.getData(), c.image.getSize());
        output.deleteFile();

        const auto result = runTool ({ "--set", "Reverb On=0", file.getFullPathName(), output.getFullPathName() });

        EXPECT_EQ (result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_EQ (output.exists(), c.exitCode == 0);
        if (c.exitCode == 0)
            EXPECT_EQ (lengthOf (output), 4800 + 6 * 48000);
    }
}

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}
} // namespace

TEST_F (RenderToolTest, RefusesInputsItCannotRenderWithTheReason)
{
    const auto make = [this] (const char* name, RawWave wave) {
        auto file = folder.getChildFile (name);
        wave.writeTo (file);
        return file;
    };

    const auto fifo = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        juce::File input;
        const char* message;
    };

    const Case cases[] = {
        { make ("low-rate.wav", { .sampleRate = 22050 }), "made for 44100 to 192000 Hz" },
        { make ("high-rate.wav", { .sampleRate = 384000 }), "made for 44100 to 192000 Hz" },
        { make ("20MHz.wav", { .sampleRate = 20000000 }), "this tool reads files from 8000 to 768000 Hz" },
        { make ("1GHz.wav", { .sampleRate = 1000000000 }), "this tool reads files from 8000 to 768000 Hz" },
        { make ("double.wav", { .bitsPerSample = 64 }), "a WAV file of 64-bit floating-point samples" },
        { make ("adpcm.wav", { .formatTag = 2, .bitsPerSample = 16 }), "a WAV file of ADPCM samples" },
        { fifo, "it is a FIFO" },
        { folder, "it is a folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input.getFileName());
        output.deleteFile();
        const auto result = runTool ({ c.input.getFullPathName(), output.getFullPathName() });

        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_FALSE (output.exists());
    }

    // A rate the plug-in is not made for is fine when the input is resampled to one it is.
    const auto resampled = runTool ({ "--rate", "48000", "--set", "Reverb On=0", "--set", "Room=0",
                                      make ("resampled.wav", { .sampleRate = 22050, .numFrames = 2205 }).getFullPathName(),
                                      output.getFullPathName() });
    ASSERT_EQ (resampled.exitCode, 0) << resampled.output;
    EXPECT_EQ (lengthOf (output), 4800 + 6 * 48000);
}

TEST_F (RenderToolTest, RendersOnlyTheAudioAFileHoldsWhateverItsHeaderSays)
{
    struct Case
    {
        const char* name;
        RawWave wave;
        bool warns;
    };

    // 4800 frames of 32-bit float mono: 19,200 bytes of data.
    const Case cases[] = {
        { "honest.wav", {}, false },
        { "size-field-all-ones.wav", { .claimedDataBytes = 0xffffffffu }, true },
        { "size-field-100-times.wav", { .claimedDataBytes = 19200u * 100u }, true },
        { "cut-short.wav", { .framesWritten = 3000 }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        c.wave.writeTo (file);
        const auto held = c.wave.framesWritten >= 0 ? c.wave.framesWritten : c.wave.numFrames;

        const auto result = runTool ({ "--set", "Reverb On=0", file.getFullPathName(), output.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        EXPECT_EQ (result.output.contains ("holds only " + juce::String (held)), c.warns) << result.output;
        EXPECT_EQ (lengthOf (output), held + 6 * 48000);
    }
}

TEST_F (RenderToolTest, NeverReplacesAnOutputThatIsNotARegularFile)
{
    // A FIFO is refused and stays a FIFO.
    const auto fifo = folder.getChildFile ("out-pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto refused = runTool ({ input.getFullPathName(), fifo.getFullPathName() });
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_TRUE (refused.output.contains ("it is a FIFO")) << refused.output;
    struct stat info {};
    ASSERT_EQ (::stat (fifo.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));

    // A character device (a null device of the test's own where the system allows one, so a
    // fault never touches the machine's /dev/null) is written to directly and stays a device.
    const auto device = folder.getChildFile ("null");
    if (::mknod (device.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here";

    const auto rendered = runTool ({ "--set", "Reverb On=0", input.getFullPathName(), device.getFullPathName() });
    EXPECT_EQ (rendered.exitCode, 0) << rendered.output;
    ASSERT_EQ (::stat (device.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISCHR (info.st_mode));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 3) << "no temporary file is left behind";
}

namespace
{
/** The render tool started on its own, as a shell starts it (signals reach it alone). */
pid_t spawnRender (const juce::File& in, const juce::File& out)
{
    const auto tool = renderTool.getFullPathName().toStdString(), plugin = bundle.getFullPathName().toStdString(),
               inPath = in.getFullPathName().toStdString(), outPath = out.getFullPathName().toStdString();
    std::vector<char*> argv { const_cast<char*> (tool.c_str()), const_cast<char*> ("--plugin"), const_cast<char*> (plugin.c_str()),
                              const_cast<char*> (inPath.c_str()), const_cast<char*> (outPath.c_str()), nullptr };
    pid_t pid = 0;
    return ::posix_spawn (&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

/** The hidden files beside the output: the temporary files of a render. */
juce::StringArray hiddenFilesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*", juce::File::findFiles))
        names.add (entry.getFile().getFileName());
    return names;
}

/** Waits, looking without pause, until a temporary file is beside the output: a signal sent then
    comes just after the file was made. */
bool waitForTemporaryFile (const juce::File& folder)
{
    for (const auto started = juce::Time::getMillisecondCounter(); juce::Time::getMillisecondCounter() - started < 30000;)
        if (! hiddenFilesIn (folder).isEmpty())
            return true;

    return false;
}
} // namespace

// SIGTERM, SIGINT or SIGHUP end a render with the earlier output as it was and nothing beside it,
// whenever they come: just after the temporary output was made (the moment the handler once did
// not know it yet), or while the render writes it.
TEST_F (RenderToolTest, AStoppedRenderLeavesNoTemporaryFile)
{
    // Long enough that the render is still running when it is stopped.
    RawWave { .numFrames = 48000 * 120 }.writeTo (input);
    output.replaceWithText ("an earlier render");

    for (const auto signalNumber : { SIGTERM, SIGINT, SIGHUP })
    {
        for (const auto whileWriting : { false, true })
        {
            SCOPED_TRACE (juce::String (strsignal (signalNumber)) + (whileWriting ? ", while it writes" : ", as its file is made"));
            const auto pid = spawnRender (input, output);
            ASSERT_GT (pid, 0);
            ASSERT_TRUE (waitForTemporaryFile (folder)) << "the render never started writing";

            if (whileWriting)
                juce::Thread::sleep (100);

            ::kill (pid, signalNumber);
            int status = 0;
            ASSERT_EQ (::waitpid (pid, &status, 0), pid);
            EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signalNumber);

            EXPECT_EQ (hiddenFilesIn (folder).joinIntoString (", "), juce::String()) << "the temporary file was left behind";
            EXPECT_EQ (output.loadFileAsString(), "an earlier render");
        }
    }
}

// A render killed outright (SIGKILL, no handler runs) leaves its temporary file; the next render
// of the same output clears it, and any other of its name pattern, and touches nothing else.
TEST_F (RenderToolTest, ARenderClearsWhatAKilledRenderLeftBesideItsOutput)
{
    const auto longInput = folder.getChildFile ("long.wav");
    RawWave { .numFrames = 48000 * 120 }.writeTo (longInput);
    output.replaceWithText ("an earlier render");

    const auto pid = spawnRender (longInput, output);
    ASSERT_GT (pid, 0);
    ASSERT_TRUE (waitForTemporaryFile (folder));
    ::kill (pid, SIGKILL);
    ASSERT_EQ (::waitpid (pid, nullptr, 0), pid);
    ASSERT_EQ (hiddenFilesIn (folder).size(), 1);

    const auto stale = folder.getChildFile (".out.wav.0badf00d.tmp"), notOurs = folder.getChildFile (".out.wav.notes.tmp");
    ASSERT_TRUE (stale.replaceWithText ("left by an earlier kill"));
    ASSERT_TRUE (notOurs.replaceWithText ("the user's"));

    const auto result = runTool ({ "--set", "Reverb On=0", input.getFullPathName(), output.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (hiddenFilesIn (folder).joinIntoString (", "), notOurs.getFileName());
    EXPECT_EQ (notOurs.loadFileAsString(), "the user's");
}

namespace
{
/** An AIFF image whose COMM chunk gives another sample size than its samples have. */
juce::MemoryBlock withAiffBits (juce::MemoryBlock image, int bits)
{
    auto* bytes = static_cast<juce::uint8*> (image.getData());
    bytes[8 + 4 + 8 + 6] = (juce::uint8) (bits >> 8); // FORM header, "AIFF", COMM header, then channels and frames
    bytes[8 + 4 + 8 + 7] = (juce::uint8) (bits & 0xff);
    return image;
}
} // namespace

// The input is read by what it holds, as Load IR reads a file: a FLAC or Ogg file named .wav was
// "damaged or unsupported" here while Load IR played it. A chunk that claims more than the file
// holds, in front of the samples, is named; behind them, it is skipped unread (JUCE's reader once
// allocated the 2 GB a bext chunk claimed).
TEST_F (RenderToolTest, AnInputIsReadByWhatItHoldsWhateverItsNameAndALyingChunkIsNamed)
{
    using test_support::Container;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    const auto withBext = [] (int place) {
        auto chunks = test_support::audioChunks (Container::wav, 4800);
        auto bext = test_support::metadataChunk (Container::wav, "bext", 4);
        bext.claimedSize = 0x7fffffffu;
        chunks.insert (chunks.begin() + place, bext);
        return test_support::assembleChunks (Container::wav, chunks);
    };

    renderEach ({
        { "flac.wav", test_support::encodeTone (flac, 4800), 0, "Output: " },
        { "ogg.wav", test_support::encodeTone (ogg, 4800), 0, "Output: " },
        { "aiff.wav", RawAiff {}.image(), 0, "Output: " },
        { "wav.ogg", RawWave {}.image(), 0, "Output: " },
        { "bext-before-the-samples.wav", withBext (1), 1, "its \"bext\" chunk gives 2,147,483,647 bytes where" },
        { "bext-after-the-samples.wav", withBext (2), 0, "Output: " },
    });
}

// Every refusal names the field that is wrong, and WAV and AIFF files with the same fault get the
// same treatment; a header that gives more audio than the file holds renders what it holds. An
// AIFF whose frames are larger than JUCE's read buffer once held the tool for good.
TEST_F (RenderToolTest, EveryInputRefusalNamesTheRealReasonForWavAndAiffAlike)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    renderEach ({
        { "4GHz.wav", RawWave { .sampleRate = 4000000000u }.image(), 1, "its header gives a sample rate of 4,000,000,000 Hz" },
        { "0Hz.wav", RawWave { .sampleRate = 0 }.image(), 1, "its header gives a sample rate of 0 Hz" },
        { "no-channels.wav", RawWave { .channels = 0 }.image(), 1, "its header gives 0 channels" },
        { "rf64-without-ds64.wav", RawWave { .rf64 = true, .withSizeChunk = false }.image(), 1, "without the size chunk (ds64)" },
        { "rf64-short-ds64.wav", RawWave { .rf64 = true, .sizeChunkLength = 16 }.image(), 1, "(ds64) is cut short: 16 bytes where 28 are needed" },
        { "rf64-size-0.wav", RawWave { .rf64 = true, .riffSize64 = 0 }.image(), 1, "gives a file size of 0 bytes, which ends before its format chunk" },
        { "double.wav", RawWave { .bitsPerSample = 64 }.image(), 1, "a WAV file of 64-bit floating-point samples, which this tool does not read" },
        { "text.wav", juce::MemoryBlock ("just some words, no audio", 25), 1, "it is not an audio file in a format this tool reads" },
        { "4GHz.aiff", RawAiff { .sampleRate = 4.0e9 }.image(), 1, "its header gives a sample rate of 4,000,000,000 Hz" },
        { "0Hz.aiff", RawAiff { .sampleRate = 0.0 }.image(), 1, "its header gives a sample rate of 0 Hz" },
        { "nan-rate.aiff", RawAiff { .sampleRate = nan }.image(), 1, "its header gives a sample rate that is not a number" },
        { "no-channels.aiff", RawAiff { .channels = 0 }.image(), 1, "its header gives 0 channels" },
        { "mu-law.aifc", RawAiff { .compression = "ulaw" }.image(), 1, "an AIFF file of mu-law samples, which this tool does not read" },
        { "huge-frames.aiff", withAiffBits (RawAiff {}.image(), 60000), 1, "its header gives 60000 bits per sample; this tool reads 8 to 32" },
        { "size-lie.wav", RawWave { .claimedDataBytes = 0xfffffff0u }.image(), 0, "gives 1073741820 samples but the file holds only 4800" },
        { "size-lie.aiff", RawAiff { .numFrames = 0xfffffff0u }.image(), 0, "gives 4294967280 samples but the file holds only 4800" },
        { "rf64-data-size-lie.wav", RawWave { .rf64 = true, .dataSize64 = 0xfffffffffffffff0ull }.image(), 0, "but the file holds only 4800" },
    });
}
