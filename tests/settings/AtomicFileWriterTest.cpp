#include <gtest/gtest.h>

#include "atomic_file/AtomicFileWriter.h"
#include "KX_core/settings/CheckedPropertiesFile.h"

namespace
{
struct TemporaryFolder
{
    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("tonewick-atomic-write-" + juce::Uuid().toString());
};
} // namespace

TEST (AtomicFileWriter, ReplacesTheContentAndLeavesNoTemporaryFileBehind)
{
    TemporaryFolder temp;
    const auto target = temp.folder.getChildFile ("Settings.xml");
    ASSERT_TRUE (target.replaceWithText ("old"));

    EXPECT_TRUE (kx::replaceFileAtomically (target, "new content").wasOk());
    EXPECT_EQ (target.loadFileAsString(), "new content");
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

TEST (AtomicFileWriter, FailuresSayWhyAndLeaveTheTargetAlone)
{
    TemporaryFolder temp;
    const auto existing = temp.folder.getChildFile ("Settings.xml");
    ASSERT_TRUE (existing.replaceWithText ("old"));
    const auto aFolder = temp.folder.getChildFile ("folder");
    ASSERT_TRUE (aFolder.createDirectory().wasOk());

    const std::vector<std::pair<juce::File, juce::String>> cases {
        { temp.folder.getChildFile ("missing/Settings.xml"), "does not exist" },
        { existing.getChildFile ("below-a-file.xml"), "is a file, not a folder" },
        { aFolder, "is a folder" },
    };

    for (const auto& [target, reason] : cases)
    {
        const auto result = kx::replaceFileAtomically (target, "new");
        EXPECT_TRUE (result.failed()) << target.getFullPathName();
        EXPECT_TRUE (result.getErrorMessage().contains (reason)) << result.getErrorMessage();
    }

    EXPECT_EQ (existing.loadFileAsString(), "old");
    EXPECT_TRUE (aFolder.isDirectory());
}

//==============================================================================
#include "KX_core/recorder/Recorder.h"
#include "KX_core/recorder/RecordingManager.h"
#include "KX_core/settings/SettingsManager.h"
#include "KX_core/standalone/SettingsFileSaver.h"
#include "settings/SettingsTestSupport.h"

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace
{
/** A full disk's stand-in: files may not grow past a few kilobytes while it lives, and a write
    past that fails (EFBIG) instead of ending the process. Set for this process only, and only
    while the writer under test runs. */
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &previous);
        auto limited = previous;
        limited.rlim_cur = bytes;
        active = ::setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    bool active = false;

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

juce::MemoryBlock noise (size_t bytes, juce::int64 seed)
{
    juce::MemoryBlock block (bytes);
    juce::Random random (seed);
    random.fillBitsRandomly (block.getData(), block.getSize());
    return block;
}
} // namespace

// Every writer of a user's file, with the disk full part-way through the new content: the write is
// reported as failed, the old file is byte for byte what it was, and nothing is left beside it.
TEST (AtomicFileWriter, EveryWriterOfAUsersFileKeepsTheOldFileWholeWhenTheDiskFills)
{
    RedirectedHome home;
    TemporaryFolder temp;
    const auto oldContent = noise (200 * 1024, 1);
    const auto newContent = noise (300 * 1024, 2);
    constexpr rlim_t limit = 8 * 1024;

    // A recorded take, the source of the recording writers.
    Recorder recorder;
    const auto takeFolder = temp.folder.getChildFile ("take");
    ASSERT_TRUE (takeFolder.createDirectory().wasOk());
    RecordingManager recordings (takeFolder);
    recordings.setRecorder (&recorder);
    bool ogg = false;
    recordings.readOggFormatSetting = [&ogg] { return ogg; };
    juce::File recordingFolder;
    recordings.readRecordingFolderSetting = [&recordingFolder] { return recordingFolder.getFullPathName(); };
    {
        // Three seconds of noise: more than the limit even as Ogg, less than the recorder's queue.
        recorder.setSampleRate (48000.0);
        recorder.setNumChannels (2);
        ASSERT_TRUE (recordings.startRecording().wasOk());
        juce::AudioBuffer<float> block (2, 3 * 48000);
        juce::Random random (3);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < block.getNumSamples(); ++s)
                block.setSample (c, s, random.nextFloat() - 0.5f);
        recorder.addSamples (block.getArrayOfReadPointers(), 2, block.getNumSamples());
        ASSERT_TRUE (recordings.stopRecording().wasOk());
    }
    const auto take = recordings.getTemporaryFile();
    const auto takeContent = [&take] { juce::MemoryBlock b; take.loadFileAsData (b); return b; }();
    ASSERT_GT (takeContent.getSize(), (size_t) limit * 4);

    const struct
    {
        const char* writer;
        const char* fileName; // the user's file, which holds oldContent before
        std::function<juce::String (const juce::File&)> write; // the reason told, empty when none
    } cases[] = {
        { "a saved state, a preset, Settings.xml (bytes)", "state.bin",
          [&] (const juce::File& f) { return kx::replaceFileAtomically (f, newContent).getErrorMessage(); } },
        { "a text file", "Settings.xml",
          [&] (const juce::File& f) {
              return kx::replaceFileAtomically (f, juce::String::repeatedString ("<a/>", 80000)).getErrorMessage();
          } },
        { "a copied file", "copy.wav", [&] (const juce::File& f) { return kx::copyFileAtomically (take, f).getErrorMessage(); } },
        { "an audio format writer's stream", "export.wav",
          [&] (const juce::File& f) -> juce::String {
              kx::AtomicFileOutput output (f);
              juce::WavAudioFormat wav;
              std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (output.createStream().release(), 48000.0, 2, 24, {}, 0));
              juce::AudioBuffer<float> silence (2, 48000);
              silence.clear();
              writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
              writer.reset();
              return output.commit().getErrorMessage();
          } },
        { "the take saved as Ogg over a file", "take.ogg",
          [&] (const juce::File& f) { return recordings.encodeAndSaveToOggFile (f).getErrorMessage(); } },
        { "the take saved as WAV", "other.wav",
          [&] (const juce::File& f) {
              recordingFolder = f.getParentDirectory();
              ogg = false;
              return recordings.saveToFile ("new take").getErrorMessage();
          } },
        { "the standalone's .settings", "Tonewick - Gemel.settings",
          [&] (const juce::File& f) -> juce::String {
              SettingsManager::deleteInstance();
              juce::PropertiesFile::Options options;
              options.doNotSave = true;
              kx::CheckedPropertiesFile properties (f, options, 1u << 20);
              kx::SettingsFileSaver saver (properties);
              properties.setValue ("filterState", newContent.toBase64Encoding());
              const auto saved = saver.saveNow();
              const auto problem = SettingsManager::getInstance()->takeSaveProblemToAnnounce();
              SettingsManager::deleteInstance();
              return saved ? juce::String() : problem;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.writer);
        const auto folder = temp.folder.getChildFile (juce::String (c.fileName) + " folder");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        const auto file = folder.getChildFile (c.fileName);
        ASSERT_TRUE (file.replaceWithData (oldContent.getData(), oldContent.getSize()));
        const auto before = namesInFolder (folder);

        juce::String reason;
        {
            FileSizeLimit full (limit);
            ASSERT_TRUE (full.active);
            reason = c.write (file);
        }

        EXPECT_TRUE (reason.containsIgnoreCase ("too large")) << "told: \"" << reason << "\"";
        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_TRUE (after == oldContent) << "the old file is now " << after.getSize() << " bytes";
        EXPECT_EQ (namesInFolder (folder).joinIntoString (", "), before.joinIntoString (", "));

        // With room, the same writer replaces the file.
        EXPECT_EQ (c.write (file), juce::String());
    }
}

// The running take is written in place; a disk that fills under it ends in words, not in silence.
TEST (AtomicFileWriter, ATakeTheDiskCannotHoldIsToldWhenItStops)
{
    TemporaryFolder temp;
    Recorder recorder;
    RecordingManager recordings (temp.folder);
    recordings.setRecorder (&recorder);
    recorder.setSampleRate (48000.0);
    recorder.setNumChannels (2);

    juce::AudioBuffer<float> block (2, 48000);
    block.clear();

    // The disk fills while the take is written, or only with the last bytes, which the file's
    // buffer (16 KB) held until the take ended: a short take, or the end of a long one.
    const struct
    {
        const char* name;
        int limitBytes, samples;
    } cases[] = { { "during the take", 16 * 1024, 48000 }, { "with the last buffered bytes", 8 * 1024, 3000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Result stopped = juce::Result::ok();
        {
            FileSizeLimit full (c.limitBytes);
            ASSERT_TRUE (full.active);
            ASSERT_TRUE (recordings.startRecording().wasOk());
            recorder.addSamples (block.getArrayOfReadPointers(), 2, c.samples);
            stopped = recordings.stopRecording();
        }

        EXPECT_EQ (stopped.getErrorMessage(), RecordingManager::takeNotWrittenMessage);
    }

    // The next take starts afresh.
    ASSERT_TRUE (recordings.startRecording().wasOk());
    recorder.addSamples (block.getArrayOfReadPointers(), 2, block.getNumSamples());
    EXPECT_TRUE (recordings.stopRecording().wasOk());
}

//==============================================================================
#include "atomic_file/StopSignals.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
ino_t inodeOf (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : 0;
}
} // namespace

// A file other names share gets its new content in place. When the disk fills part-way through,
// the copy of the old content kept beside it puts it back: both names still one file, as it was.
TEST (AtomicFileWriter, AFileRewrittenInPlaceIsPutBackWhenTheDiskFillsPartWay)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("state.bin"), otherName = temp.folder.getChildFile ("linked.bin");
    const auto oldContent = noise (100 * 1024, 4), newContent = noise (300 * 1024, 5);
    ASSERT_TRUE (file.replaceWithData (oldContent.getData(), oldContent.getSize()));
    ASSERT_EQ (::link (file.getFullPathName().toRawUTF8(), otherName.getFullPathName().toRawUTF8()), 0);
    const auto inode = inodeOf (file);

    juce::Result committed = juce::Result::ok();
    {
        kx::AtomicFileOutput output (file);
        ASSERT_TRUE (output.write (newContent.getData(), newContent.getSize()));

        // Room for the new content beside it and the old one's copy, not for the file to grow.
        FileSizeLimit full (200 * 1024);
        ASSERT_TRUE (full.active);
        committed = output.commit();
    }

    EXPECT_TRUE (committed.getErrorMessage().containsIgnoreCase ("too large")) << committed.getErrorMessage();
    juce::MemoryBlock after;
    ASSERT_TRUE (otherName.loadFileAsData (after));
    EXPECT_TRUE (after == oldContent) << "the file is now " << after.getSize() << " bytes";
    EXPECT_EQ (inodeOf (file), inode);
    EXPECT_EQ (inodeOf (otherName), inode);
    EXPECT_EQ (namesInFolder (temp.folder).joinIntoString (", "), "linked.bin, state.bin");

    // With room, the same file gets it.
    EXPECT_TRUE (kx::replaceFileAtomically (file, newContent).wasOk());
    juce::MemoryBlock saved;
    ASSERT_TRUE (otherName.loadFileAsData (saved));
    EXPECT_TRUE (saved == newContent);
    EXPECT_EQ (inodeOf (file), inode);
    EXPECT_EQ (namesInFolder (temp.folder).joinIntoString (", "), "linked.bin, state.bin");
}

// What a killed save left beside the file it was writing (through a link, beside the file the
// link leads to) is cleared, by the next save or at a start: a temporary file goes, a file cut off
// while rewritten in place gets back the old content kept beside it. A running save's own files,
// which it holds, and any other name stay.
TEST (AtomicFileWriter, AKilledSavesFilesAreClearedAndACutOffFileIsPutBack)
{
    TemporaryFolder temp;
    const auto real = temp.folder.getChildFile ("real"), links = temp.folder.getChildFile ("links");
    ASSERT_TRUE (real.createDirectory().wasOk() && links.createDirectory().wasOk());
    const auto file = real.getChildFile ("state.bin"), link = links.getChildFile ("state.bin");
    ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    for (const auto viaSave : { false, true })
    {
        SCOPED_TRACE (viaSave ? "the next save" : "a start");
        ASSERT_TRUE (file.replaceWithText ("cut off par"));
        const auto stale = real.getChildFile (".state.bin.0badf00d.tmp"), kept = real.getChildFile (".state.bin.0123abcd.old"),
                   held = real.getChildFile (".state.bin.feedc0de.tmp"), other = real.getChildFile (".state.bin.notes.tmp");
        ASSERT_TRUE (stale.replaceWithText ("half a new"));
        ASSERT_TRUE (kept.replaceWithText ("the old content"));
        ASSERT_TRUE (held.replaceWithText ("being written"));
        ASSERT_TRUE (other.replaceWithText ("the user's"));

        const auto holder = ::open (held.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE (holder, 0);
        ASSERT_EQ (::flock (holder, LOCK_EX), 0);

        if (viaSave)
        {
            EXPECT_TRUE (kx::replaceFileAtomically (link, "new").wasOk());
            EXPECT_EQ (file.loadFileAsString(), "new");
        }
        else
        {
            EXPECT_EQ (kx::AtomicFileOutput::removeStaleTemporaries (link), 2);
            EXPECT_EQ (file.loadFileAsString(), "the old content");
        }

        ::close (holder);
        EXPECT_EQ (namesInFolder (real).joinIntoString (", "), ".state.bin.feedc0de.tmp, .state.bin.notes.tmp, state.bin");
        EXPECT_EQ (namesInFolder (links).joinIntoString (", "), "state.bin");
        held.deleteFile();
        other.deleteFile();
    }
}

// With the stop handler installed (the render tool), SIGTERM in the middle of a save ends the
// program without a file of the save left behind; one that comes during a step that must not be
// cut short (here: the whole commit of a file rewritten in place) waits for the step to end.
TEST (AtomicFileWriter, AStopSignalLeavesNoFileOfTheSaveAndWaitsForAStepToEnd)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // The program that is stopped runs this test again from the start: it finds the folder here.
    constexpr const char* folderVariable = "TONEWICK_STOPPED_SAVE_FOLDER";
    const auto inherited = juce::SystemStats::getEnvironmentVariable (folderVariable, {});
    const auto folder = inherited.isNotEmpty() ? juce::File (inherited)
                                               : juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                     .getChildFile ("tonewick-stopped-save-" + juce::Uuid().toString());
    const auto file = folder.getChildFile ("out.wav"), otherName = folder.getChildFile ("linked.wav");
    const auto stepEnded = folder.getChildFile ("step ended");

    if (inherited.isEmpty())
    {
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText ("old"));
        ASSERT_EQ (::link (file.getFullPathName().toRawUTF8(), otherName.getFullPathName().toRawUTF8()), 0);
        ::setenv (folderVariable, folder.getFullPathName().toRawUTF8(), 1);
    }

    for (const auto commitInTheStep : { false, true })
    {
        SCOPED_TRACE (commitInTheStep ? "the commit in the step" : "while the content is written");
        EXPECT_EXIT (
            {
                kx::removeUnfinishedSavesOnStopSignals();
                kx::AtomicFileOutput output (file);
                output.write ("new", 3);
                {
                    const kx::stop_signals::Step step;
                    ::raise (SIGTERM);

                    if (commitInTheStep)
                        output.commit();

                    stepEnded.create();
                }
                std::_Exit (0);
            },
            ::testing::KilledBySignal (SIGTERM), "");

        EXPECT_TRUE (stepEnded.existsAsFile());
        EXPECT_EQ (otherName.loadFileAsString(), commitInTheStep ? "new" : "old");
        EXPECT_EQ (inodeOf (file), inodeOf (otherName));
        EXPECT_EQ (namesInFolder (folder).joinIntoString (", "), "linked.wav, out.wav, step ended");
        stepEnded.deleteFile();
    }

    ::unsetenv (folderVariable);
    folder.deleteRecursively();
}
