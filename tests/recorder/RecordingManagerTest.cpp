/*
 * Follows a take through the manager in a throwaway folder tree: recorded into one temporary WAV,
 * then saved as WAV or Ogg, discarded, or left pending. The fixture's callbacks read its own
 * variables, so a test changes a setting by assigning to folderSetting or ogg. Further managers on
 * the same take folder play a later run or a copy on another display, which is how the hold on the
 * shared take is exercised. Several tests edit the take's bytes directly to imitate an interrupted
 * run. The last two tests need no take and check only how names are cleaned and reported.
 */
#include "KX_core/recorder/RecordingManager.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstring>

namespace
{
/** What the audio thread hands the recorder in one short block (a take needs at least that to
    be one). */
void feedBlock (Recorder& recorder, int samples = 480)
{
    juce::AudioBuffer<float> block (2, samples);
    // A new AudioBuffer's memory is not initialised, so it is cleared before the single non-zero
    // sample is set.
    block.clear();
    block.setSample (0, 0, 0.5f);
    recorder.addSamples (block.getArrayOfReadPointers(), 2, samples);
}

// Members are built from top to bottom and depend on it: root comes first, the two folders are
// named from it, and folderSetting is taken from recordings. The recorder is declared before the
// manager that is given its address, so it is destroyed after it.
struct RecordingManagerTest : ::testing::Test
{
    RecordingManagerTest()
    {
        // createTempFile only picks an unused name, so the folders have to be made here before any
        // take or save.
        root.createDirectory();
        takeFolder.createDirectory();
        recordings.createDirectory();
        // Both callbacks look at the fixture when they are called, so a value assigned after
        // construction still counts.
        manager.readRecordingFolderSetting = [this] { return folderSetting; };
        manager.readOggFormatSetting = [this] { return ogg; };
    }

    ~RecordingManagerTest() override { root.deleteRecursively(); }

    /** Records a take of length samples (a sine) through the manager. */
    void recordTake (int length, double rate = 48000.0, int channels = 2)
    {
        // Rate and channel count go in before the start, because the take's header is written from
        // them.
        recorder.setSampleRate (rate);
        recorder.setNumChannels (channels);
        // A failed ASSERT returns from this helper only; the calling test carries on and fails at
        // its own checks.
        ASSERT_TRUE (manager.startRecording().wasOk());
        juce::AudioBuffer<float> block (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                block.setSample (c, i, 0.4f * std::sin (0.02f * (float) i * (float) (c + 1)));
        // The whole take goes in as one block, so length has to fit the recorder's queue. The
        // longest used here is 48000 samples at 48 kHz, one second of a queue that holds at least
        // four.
        recorder.addSamples (block.getArrayOfReadPointers(), channels, length);
        ASSERT_TRUE (manager.stopRecording().wasOk());
    }

    juce::File root { juce::File::createTempFile ("recording-manager") };
    juce::File takeFolder { root.getChildFile ("support") };
    juce::File recordings { root.getChildFile ("recordings") };
    juce::String folderSetting { recordings.getFullPathName() };
    bool ogg = false;
    Recorder recorder;
    RecordingManager manager { takeFolder };

    // Until this runs the manager has no recorder, and a start would fail with
    // recorderUnavailableMessage.
    void SetUp() override { manager.setRecorder (&recorder); }
};
} // namespace

TEST_F (RecordingManagerTest, TheTakeHasOneNameInTheUsersDataFolder)
{
    const auto take = manager.getTemporaryFile();
    EXPECT_EQ (take, takeFolder.getChildFile (RecordingManager::temporaryTakeName));
    EXPECT_TRUE (take.hasFileExtension ("wav"));

    const juce::File home ("/home/player");
    // An absolute data folder is used as given; an empty or relative one falls back to
    // .local/share under the home folder, as the XDG base directory rules have it.
    const struct
    {
        const char* dataHome;
        const char* expected;
    } cases[] = {
        { "", "/home/player/.local/share/Korvane Digital/Tonewick - Gemel" },
        { "/srv/data", "/srv/data/Korvane Digital/Tonewick - Gemel" },
        { "relative/data", "/home/player/.local/share/Korvane Digital/Tonewick - Gemel" }, // not absolute: ignored
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dataHome);
        EXPECT_EQ (RecordingManager::getTakeFolderIn (c.dataHome, home).getFullPathName(), juce::String (c.expected));
    }

    RecordingManager defaultPlace;
    EXPECT_TRUE (defaultPlace.getTemporaryFile().isAChildOf (RecordingManager::getDefaultTakeFolder()));
}

TEST_F (RecordingManagerTest, ATakeLeftUnsavedIsPendingForTheNextRunUntilSavedOrDiscarded)
{
    EXPECT_FALSE (manager.hasPendingTake());

    {
        // Leaving this scope destroys the manager without a save or discard, which stands in for
        // the application ending. The recorder belongs to the fixture and lives on.
        RecordingManager firstRun { takeFolder };
        firstRun.setRecorder (&recorder);
        recorder.setSampleRate (48000.0);
        ASSERT_TRUE (firstRun.startRecording().wasOk());
        feedBlock (recorder);
        // The file already exists at this point, but a take counts as pending only after it has
        // been stopped.
        EXPECT_FALSE (firstRun.hasPendingTake()); // still running
        firstRun.stopRecording();
        EXPECT_TRUE (firstRun.hasPendingTake());
    } // the run ends with its take unsaved

    // The next run's manager finds the same take.
    RecordingManager nextRun { takeFolder };
    EXPECT_EQ (nextRun.getTemporaryFile(), manager.getTemporaryFile());
    EXPECT_TRUE (nextRun.hasPendingTake());

    nextRun.discardRecording();
    EXPECT_FALSE (manager.hasPendingTake());
    // Counts every file in the take folder, so a helper file left beside the discarded take would
    // fail this too.
    EXPECT_EQ (takeFolder.getNumberOfChildFiles (juce::File::findFiles), 0);
}

// The application runs once per display: a copy on another display shares the take file and
// must neither record over a take nor offer or throw away one that is not its own.
TEST_F (RecordingManagerTest, ACopyOnAnotherDisplayLeavesTheTakeAlone)
{
    // Afterwards the fixture's manager holds the take, still unsaved, which is the state the
    // second manager has to respect.
    recordTake (4800);
    const auto take = manager.getTemporaryFile();
    const auto size = take.getSize();
    ASSERT_GT (size, 0);

    Recorder otherRecorder;
    otherRecorder.setSampleRate (48000.0);
    RecordingManager otherDisplay { takeFolder };
    otherDisplay.setRecorder (&otherRecorder);
    otherDisplay.readRecordingFolderSetting = [this] { return folderSetting; };
    otherDisplay.readOggFormatSetting = [] { return false; };

    EXPECT_FALSE (otherDisplay.hasPendingTake()) << "the take is offered by its own copy only";
    const auto started = otherDisplay.startRecording();
    EXPECT_EQ (started.getErrorMessage(), RecordingManager::takeInUseMessage);
    EXPECT_FALSE (otherRecorder.isRecording());
    EXPECT_EQ (otherDisplay.saveToFile ("theirs").getErrorMessage(), RecordingManager::takeInUseMessage);
    // discardRecording gives no result to check, so its refusal is seen from the unchanged file
    // size and from the first manager still offering the take.
    otherDisplay.discardRecording();
    EXPECT_EQ (take.getSize(), size) << "the take is untouched";
    EXPECT_TRUE (manager.hasPendingTake());

    // Once saved by its own copy, the other may record.
    ASSERT_TRUE (manager.saveToFile ("mine").wasOk());
    // The save removed the take, so this start makes a new file under the same name and the roles
    // swap: now the first manager is the one turned away.
    EXPECT_TRUE (otherDisplay.startRecording().wasOk());
    feedBlock (otherRecorder);
    otherDisplay.stopRecording();
    EXPECT_TRUE (otherDisplay.hasPendingTake());
    EXPECT_FALSE (manager.hasPendingTake());
    EXPECT_EQ (manager.startRecording().getErrorMessage(), RecordingManager::takeInUseMessage);
}

TEST_F (RecordingManagerTest, ATakeWhoseWriterNeverFinishedIsRepaired)
{
    recordTake (4800, 48000.0, 2);
    const auto take = manager.getTemporaryFile();
    juce::MemoryBlock complete;
    ASSERT_TRUE (take.loadFileAsData (complete));

    // What the file holds when the application ends before the writer closes: the sizes of
    // the header written when the take started.
    const auto* begin = static_cast<const char*> (complete.getData());
    const char dataTag[] = { 'd', 'a', 't', 'a' };
    // Offset of the first "data" tag. The four bytes after the tag are the size of the sample
    // data, and the samples begin 8 bytes past the offset.
    const auto dataOffset = (size_t) (std::search (begin, begin + complete.getSize(), dataTag, dataTag + 4) - begin);
    ASSERT_LT (dataOffset + 8, complete.getSize());
    juce::MemoryBlock unfinished (complete);
    auto* bytes = static_cast<char*> (unfinished.getData());
    // The RIFF size at byte 4 leaves out the file's first 8 bytes. A header without samples is
    // dataOffset + 8 bytes long, so its RIFF size is dataOffset itself: with the tag at 36, a
    // 44-byte file that states 36.
    const auto headerOnly = juce::ByteOrder::swapIfBigEndian ((juce::uint32) dataOffset);
    std::memcpy (bytes + 4, &headerOnly, 4);
    std::memset (bytes + dataOffset + 4, 0, 4);
    // Only the two size fields differ from the complete take; all the sample bytes are still there
    // for the repair to count.
    ASSERT_TRUE (take.replaceWithData (unfinished.getData(), unfinished.getSize()));

    const auto lengthOf = [&take] {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (take.createInputStream().release(), true));
        return reader != nullptr ? reader->lengthInSamples : (juce::int64) -1;
    };
    // The reader goes by the stated data size, so the take looks empty although its samples are in
    // the file.
    EXPECT_EQ (lengthOf(), 0);

    EXPECT_TRUE (RecordingManager::repairTakeLengths (take));
    EXPECT_EQ (lengthOf(), 4800);
    juce::MemoryBlock repaired;
    ASSERT_TRUE (take.loadFileAsData (repaired));
    // Comparing whole files shows that both sizes came back and that the repair changed no other
    // byte.
    EXPECT_TRUE (repaired == complete);

    EXPECT_TRUE (RecordingManager::repairTakeLengths (take)); // a whole take stays as it is
    juce::MemoryBlock again;
    ASSERT_TRUE (take.loadFileAsData (again));
    EXPECT_TRUE (again == complete);

    const auto notWav = root.getChildFile ("notes.txt");
    // Ten repeats make 160 bytes, more than a plain 44-byte WAV header, so the refusal has to come
    // from the content and not from a file that is too short.
    ASSERT_TRUE (notWav.replaceWithText (juce::String::repeatedString ("not a recording ", 10)));
    EXPECT_FALSE (RecordingManager::repairTakeLengths (notWav));
    EXPECT_FALSE (RecordingManager::repairTakeLengths (root.getChildFile ("missing.wav")));
}

TEST_F (RecordingManagerTest, SavingAsWavCopiesTheTakeByteForByteAndNumbersClashes)
{
    recordTake (4800);
    juce::MemoryBlock takeBytes;
    ASSERT_TRUE (manager.getTemporaryFile().loadFileAsData (takeBytes));

    const char* expectedNames[] = { "riff.wav", "riff_1.wav", "riff_2.wav" };
    for (auto* expected : expectedNames)
    {
        SCOPED_TRACE (expected);
        // Each successful save deletes the take, so the second and third rounds put the same bytes
        // back instead of recording again. The target name is then already taken, which leads to
        // riff_1 and riff_2.
        if (! manager.getTemporaryFile().existsAsFile())
            ASSERT_TRUE (manager.getTemporaryFile().replaceWithData (takeBytes.getData(), takeBytes.getSize()));

        ASSERT_TRUE (manager.saveToFile ("riff").wasOk());
        EXPECT_EQ (manager.getLastSavedFile(), recordings.getChildFile (expected));

        juce::MemoryBlock saved;
        ASSERT_TRUE (recordings.getChildFile (expected).loadFileAsData (saved));
        EXPECT_TRUE (saved == takeBytes);
        EXPECT_FALSE (manager.getTemporaryFile().exists()); // the take goes once it is saved
    }

    // Nothing half-written is left beside the saved files.
    EXPECT_EQ (recordings.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 3);
    // Without ignoreHiddenFiles the count includes hidden entries, so a leftover temporary file
    // with a leading dot would be caught here.
    EXPECT_EQ (recordings.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 3);
}

TEST_F (RecordingManagerTest, SavingAsOggKeepsLengthRateAndChannels)
{
    // The setting affects only the saved copy; the temporary take is a WAV either way and is
    // encoded during the save.
    ogg = true;
    recordTake (48000, 48000.0, 2);

    ASSERT_TRUE (manager.saveToFile ("take").wasOk());
    const auto saved = recordings.getChildFile ("take.ogg");
    ASSERT_EQ (manager.getLastSavedFile(), saved);
    EXPECT_FALSE (manager.getTemporaryFile().exists());

    juce::OggVorbisAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (saved.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, 48000);

    juce::AudioBuffer<float> decoded (2, 48000);
    reader->read (&decoded, 0, 48000, 0, true, true);
    // Vorbis is lossy, so the level is compared instead of the samples: a sine of peak 0.4 has an
    // RMS of 0.4 / sqrt (2), about 0.283.
    EXPECT_NEAR (decoded.getRMSLevel (0, 0, 48000), 0.4f / std::sqrt (2.0f), 0.02f); // the take, not silence
}

TEST_F (RecordingManagerTest, OggEncodingRunsOffTheCallingThreadAndReportsOnTheMessageThread)
{
    ogg = true;
    recordTake (24000);

    bool done = false;
    // Starts as a failure so that a callback that never came cannot pass for success.
    juce::Result outcome = juce::Result::fail ("not called");
    // The callback writes to this test's locals by reference, so the test has to stay in scope
    // until it has been called.
    manager.saveToFileAsync ("background", [&] (juce::Result r) {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        outcome = r;
        done = true;
    });

    // The result is delivered through the message loop, so this thread has to keep running it. 500
    // rounds of 10 ms give the encoder about five seconds before the test gives up.
    for (int i = 0; i < 500 && ! done; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    ASSERT_TRUE (done);
    EXPECT_TRUE (outcome.wasOk()) << outcome.getErrorMessage();
    EXPECT_TRUE (recordings.getChildFile ("background.ogg").existsAsFile());
    EXPECT_FALSE (manager.getTemporaryFile().exists());
}

TEST_F (RecordingManagerTest, EveryFailureSaysWhyAndKeepsTheTake)
{
    struct Case
    {
        const char* what;
        // Takes the fixture as a parameter and runs once a good take exists, so each case breaks
        // exactly one thing.
        std::function<void (RecordingManagerTest&)> arrange;
        juce::String name;
        juce::String expectedMessage;
    };

    // The name cases leave the settings alone and fail on the typed text. The unreadable take is
    // tried with Ogg because only encoding has to decode it; a WAV save copies bytes.
    const Case cases[] = {
        { "recordings folder missing", [] (auto& t) { t.folderSetting = t.root.getChildFile ("gone").getFullPathName(); }, "a",
          RecordingManager::cannotSaveMessage },
        { "recordings folder setting empty", [] (auto& t) { t.folderSetting = {}; }, "a", RecordingManager::cannotSaveMessage },
        { "recordings folder setting relative", [] (auto& t) { t.folderSetting = "recordings"; }, "a",
          RecordingManager::cannotSaveMessage },
        { "recordings folder is a file",
          [] (auto& t) { t.folderSetting = t.root.getChildFile ("plain").getFullPathName(); t.root.getChildFile ("plain").create(); },
          "a", RecordingManager::cannotSaveMessage },
        { "name climbs out of the folder", [] (auto&) {}, "../../escape", RecordingManager::unusableNameMessage },
        { "name is only dots", [] (auto&) {}, "..", RecordingManager::unusableNameMessage },
        { "name is only separators", [] (auto&) {}, "///", RecordingManager::unusableNameMessage },
        { "name is blank", [] (auto&) {}, "   ", RecordingManager::unusableNameMessage },
        { "take is not a recording (Ogg)", [] (auto& t) { t.ogg = true; t.manager.getTemporaryFile().replaceWithText ("noise"); },
          "a", RecordingManager::cannotReadForEncodingMessage },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Undoes what the previous case changed, so that recordTake and the save start from
        // working settings.
        folderSetting = recordings.getFullPathName();
        ogg = false;
        // The previous case's failed save left its take behind; the manager may record over a take
        // it holds itself.
        recordTake (1000);
        c.arrange (*this);

        const auto result = manager.saveToFile (c.name);

        EXPECT_EQ (result.getErrorMessage(), c.expectedMessage);
        EXPECT_TRUE (manager.getTemporaryFile().existsAsFile()); // nothing lost: the player can try again
        EXPECT_EQ (recordings.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0); // and nothing half-made
    }

    manager.discardRecording();
    EXPECT_EQ (manager.saveToFile ("a").getErrorMessage(), RecordingManager::noRecordingMessage);

    RecordingManager withoutRecorder { takeFolder };
    // The missing recorder is reported at the start, while a stop with nothing to stop counts as
    // success.
    EXPECT_EQ (withoutRecorder.startRecording().getErrorMessage(), RecordingManager::recorderUnavailableMessage);
    EXPECT_TRUE (withoutRecorder.stopRecording().wasOk());
}

TEST_F (RecordingManagerTest, StoppingReportsATakeThatLostSamplesOrEndedEarly)
{
    recorder.setSampleRate (44100.0);
    recorder.setNumChannels (1);

    ASSERT_TRUE (manager.startRecording().wasOk());
    // Puts samples in the take first. With none at all, the oversized block below would give
    // nothingWrittenMessage instead of samplesLostMessage.
    feedBlock (recorder);
    std::vector<float> tooLong ((size_t) Recorder::queueSamplesFor (44100.0) + 1, 0.0f);
    const float* channels[] = { tooLong.data() };
    recorder.addSamples (channels, 1, (int) tooLong.size());
    EXPECT_EQ (manager.stopRecording().getErrorMessage(), RecordingManager::samplesLostMessage);
    EXPECT_TRUE (manager.getTemporaryFile().existsAsFile());

    ASSERT_TRUE (manager.startRecording().wasOk());
    feedBlock (recorder);
    // The change comes after a block was recorded, so the take ends early but is worth keeping,
    // and the stop reports the reason while the file stays.
    recorder.setSampleRate (96000.0);
    EXPECT_EQ (manager.stopRecording().getErrorMessage(), RecordingManager::endedByDeviceChangeMessage);
    EXPECT_TRUE (manager.getTemporaryFile().existsAsFile());
}

// A take that holds no sample (the device delivered nothing while it ran, or the disk took
// nothing) is no recording: it is not kept nor offered, and the failure says why. A take file
// an earlier run left holding nothing is not offered either.
TEST_F (RecordingManagerTest, ATakeWithoutSamplesIsNotKeptAndSaysWhyNothingWasRecorded)
{
    recorder.setNumChannels (1);
    const struct
    {
        const char* what;
        std::function<void()> duringTheTake;
        const juce::String& expectedMessage;
    } cases[] = {
        { "no block came from the device", [] {}, RecordingManager::nothingRecordedMessage },
        { "the device's rate changed before any block came", [this] { recorder.setSampleRate (96000.0); },
          RecordingManager::nothingRecordedMessage },
        { "every block found the queue full", [this] {
              // One sample more than the queue holds, so the only block offered is dropped whole
              // and nothing reaches the file.
              std::vector<float> tooLong ((size_t) Recorder::queueSamplesFor (44100.0) + 1, 0.0f);
              const float* channels[] = { tooLong.data() };
              recorder.addSamples (channels, 1, (int) tooLong.size());
          }, RecordingManager::nothingWrittenMessage },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Set again on each pass, because the second case leaves the recorder at 96000.
        recorder.setSampleRate (44100.0);
        ASSERT_TRUE (manager.startRecording().wasOk());
        c.duringTheTake();

        EXPECT_EQ (manager.stopRecording().getErrorMessage(), c.expectedMessage);
        EXPECT_FALSE (manager.getTemporaryFile().exists());
        EXPECT_FALSE (manager.hasPendingTake());
        EXPECT_EQ (manager.saveToFile ("empty").getErrorMessage(), RecordingManager::noRecordingMessage);
        EXPECT_EQ (recordings.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }

    // Left by a run that ended while recording, before the first block: its header alone.
    recorder.setSampleRate (44100.0);
    recordTake (4800);
    const auto take = manager.getTemporaryFile();
    juce::MemoryBlock whole;
    ASSERT_TRUE (take.loadFileAsData (whole));
    const auto* begin = static_cast<const char*> (whole.getData());
    const char dataTag[] = { 'd', 'a', 't', 'a' };
    // The extra 8 bytes step over the "data" tag and its size field, to where the first sample
    // starts.
    const auto headerSize = (size_t) (std::search (begin, begin + whole.getSize(), dataTag, dataTag + 4) - begin) + 8;
    ASSERT_LT (headerSize, whole.getSize());
    // The header kept here still states 4800 * 2 * 2 = 19200 bytes of samples, so finding the take
    // empty has to rest on the bytes actually present.
    ASSERT_TRUE (take.replaceWithData (whole.getData(), headerSize));

    RecordingManager nextRun { takeFolder };
    EXPECT_FALSE (nextRun.hasPendingTake());
    EXPECT_FALSE (RecordingManager::holdsSamples (take));
    // Two bytes are one 16-bit sample of one channel, only half a stereo frame, and already count
    // as content.
    ASSERT_TRUE (take.replaceWithData (whole.getData(), headerSize + 2));
    EXPECT_TRUE (RecordingManager::holdsSamples (take)) << "one sample past the header is a take";
}

TEST (RecordingNames, TypedNamesBecomeSafeFileNames)
{
    struct Case
    {
        const char* typed;
        const char* legal;
    };
    // Separators and illegal characters are left out and the rest is kept, but two dots in a row
    // refuse the whole name: "a/b\c" gives "abc" while "a..b" gives nothing. A single dot is
    // dropped at the start and kept inside.
    const Case cases[] = {
        { "riff_2026_12_15_05-57AM_", "riff_2026_12_15_05-57AM_" },
        { "  solo take  ", "solo take" },
        { "a/b\\c", "abc" },
        { "/etc/passwd", "etcpasswd" },
        { ".hidden", "hidden" },
        { "take.one", "take.one" },
        { "what?*<>|", "what" },
        { "../up", "" },
        { "a..b", "" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (RecordingManager::toLegalRecordingName (c.typed), juce::String (c.legal)) << c.typed;

    // The folder does not exist, so no name in it is taken and the first choice comes back without
    // a number.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-folder-for-names");
    EXPECT_EQ (RecordingManager::findFreeTarget (folder, "/abs/path", ".wav"), folder.getChildFile ("abspath.wav"));
    // A refused name gives an empty File, which callers have to tell apart from a real target.
    EXPECT_EQ (RecordingManager::findFreeTarget (folder, "../x", ".wav"), juce::File());
}

TEST (RecordingNames, ARenamedTakeIsConfirmedWithItsFinalFileName)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("takes");

    // expectedParts lists fragments the message must contain; an empty list means that there must
    // be no message at all.
    struct Case { const char* typed; const char* savedAs; std::vector<const char*> expectedParts; };
    const Case cases[] = {
        { "take", "take.wav", {} },
        { "  take  ", "take.wav", {} }, // only blanks around it: nothing worth a pop-up
        { "a/b", "ab.wav", { "Saved as \"ab.wav\"", "left out" } },
        { "take", "take_1.ogg", { "Saved as \"take_1.ogg\"", "\"take.ogg\" was already there" } },
        { "a/b", "ab_2.wav", { "Saved as \"ab_2.wav\"", "left out", "\"ab.wav\" was already there" } },
    };

    for (const auto& c : cases)
    {
        const auto message = RecordingManager::describeRenamedTake (c.typed, folder.getChildFile (c.savedAs));
        EXPECT_EQ (message.isEmpty(), c.expectedParts.empty()) << c.typed << " -> " << c.savedAs << ": " << message;
        for (auto* part : c.expectedParts)
            EXPECT_TRUE (message.contains (part)) << c.typed << " -> " << c.savedAs << ": " << message;
        // When the saved name without its extension equals the cleaned name, no number was added,
        // so the message must not speak of a clash. "a/b" saved as "ab.wav" is such a case; saved
        // as "ab_2.wav" it is not.
        if (! c.expectedParts.empty())
            EXPECT_FALSE (message.contains ("was already there") && juce::String (c.savedAs).upToLastOccurrenceOf (".", false, false)
                                                                      == RecordingManager::toLegalRecordingName (c.typed));
    }

    EXPECT_TRUE (RecordingManager::describeRenamedTake ("take", {}).isEmpty()) << "nothing saved";
}
