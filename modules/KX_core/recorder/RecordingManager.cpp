/*
 * Keeps one temporary WAV take on disk, from recording through to saving or discarding. Starting
 * and stopping go through the recorder, which writes into the take file. Saving first checks the
 * take, its lock, the destination folder and the name, then copies the WAV or encodes it to OGG.
 * Copies and WAV saves run on the calling thread, while an asynchronous OGG save runs on its own
 * thread and reports back through the message queue. The take is deleted only after its copy has
 * succeeded, and the lock is released after that deletion, so the file stays guarded while it
 * exists.
 */
#include "KX_core/recorder/RecordingManager.h"

#include "KX_core/settings/SettingsManager.h"
#include "atomic_file/AtomicFileWriter.h"
#include "audio_file_reading/AudioFileReading.h"

#include <cstring>
#include <optional>


const juce::String RecordingManager::recorderUnavailableMessage { "The recorder is unavailable." };
const juce::String RecordingManager::noRecordingMessage { "There's no recording to save." };
const juce::String RecordingManager::cannotSaveMessage { "Couldn't save the recording. Check that the recordings folder exists and is writable." };
const juce::String RecordingManager::cannotReadForEncodingMessage { "Couldn't read the recording for encoding." };
// Has no closing full stop because the users of this message append the underlying reason in
// brackets.
const juce::String RecordingManager::cannotWriteFileMessage { "Couldn't save the recording - the file couldn't be written" };
const juce::String RecordingManager::cannotCreateOggWriterMessage { "Couldn't initialise the OGG encoder." };
const juce::String RecordingManager::cannotEncodeMessage { "Couldn't encode the recording to OGG (the disk may be full)." };
const juce::String RecordingManager::unusableNameMessage {
    "Couldn't save the recording - that name can't be used for a file. Use letters, numbers, spaces, dashes or underscores."
};
// This message and the two after it come back from stopRecording as failures although the take
// stays on disk and can still be saved. A failed result there does not mean that there is nothing
// to save.
const juce::String RecordingManager::samplesLostMessage {
    "Part of the recording was lost: the disk couldn't keep up. What was written can still be saved."
};
const juce::String RecordingManager::takeNotWrittenMessage {
    "Part of the recording couldn't be written: the disk is full or failing. What was written until then can still be saved."
};
const juce::String RecordingManager::endedByDeviceChangeMessage {
    "The recording stopped when the audio device's sample rate or channels changed. What was recorded until then can be saved."
};
// Also returned when a new recording or a second asynchronous save is refused because an encoding
// is still running. In each case the take is left as it was.
const juce::String RecordingManager::savingInterruptedMessage { "Saving was interrupted. The recording is kept - try saving again." };
const juce::String RecordingManager::nothingRecordedMessage {
    "Nothing was recorded: no sound came from the audio device while the recorder ran. "
    "Check that the device is running (Settings, Input / Output) and record again."
};
const juce::String RecordingManager::nothingWrittenMessage {
    "Nothing was recorded: the disk took none of it (it is full, failing or couldn't keep up)."
};
const juce::String RecordingManager::takeInUseMessage {
    "The application on another display is recording, or has a recording not saved yet. Save or discard it there first."
};

//==============================================================================
class RecordingManager::SaveThread : public juce::Thread
{
public:
    // The job is held by value, so the thread works from its own copies of the paths and never
    // reads the manager's members, which the message thread may be using.
    SaveThread (SaveJob jobToRun, std::function<void (juce::Result)> whenDone)
        : juce::Thread ("Recording Encoder"), job (std::move (jobToRun)), onDone (std::move (whenDone))
    {
    }

    // Runs on the encoder thread. The stop check is passed down as a callback, so that encodeToOgg
    // can give up between two chunks without knowing about threads.
    void run() override
    {
        const auto result = writeSave (job, [this] { return threadShouldExit(); });

        // The take goes only once its copy is complete.
        if (result.wasOk())
            job.source.deleteFile();

        // Called on this thread, after the take has been deleted. The callback that
        // saveToFileAsync supplies does no work here but posts to the message thread, where the
        // lock is released; releasing it before the deletion would let another copy claim a file
        // about to vanish.
        onDone (result);
    }

private:
    SaveJob job;
    std::function<void (juce::Result)> onDone;
};

//==============================================================================
juce::File RecordingManager::getDefaultTakeFolder()
{
    return getTakeFolderIn (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}),
                            juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

// Takes the variable's value and the home folder as arguments, so the result depends on nothing
// else. With "/data" the take folder lies two levels below /data; with an empty or relative value
// it lies below .local/share in the given home.
juce::File RecordingManager::getTakeFolderIn (const juce::String& xdgDataHome, const juce::File& home)
{
    // The data folder the desktop's base-directory rules name: $XDG_DATA_HOME when it is an
    // absolute path, ~/.local/share otherwise.
    const auto dataHome = juce::File::isAbsolutePath (xdgDataHome) ? juce::File (xdgDataHome)
                                                                    : home.getChildFile (".local").getChildFile ("share");
    return dataHome.getChildFile ("Korvane Digital").getChildFile ("Tonewick - Gemel");
}

// An empty folder argument selects the default take folder. The alive token holds a pointer to
// this object without owning it: callbacks keep a weak reference to the token and can tell whether
// the manager still exists.
RecordingManager::RecordingManager (const juce::File& folderForTake)
    : aliveToken (std::make_shared<RecordingManager*> (this))
{
    const auto folder = folderForTake == juce::File() ? getDefaultTakeFolder() : folderForTake;

    // One name: a take left behind is found again by the next start, and a new take replaces
    // it only once the player has saved or discarded it. The application runs once per display,
    // so the take's lock keeps copies on other displays away from it.
    tempFile = folder.getChildFile (temporaryTakeName);

    // Both settings are read through replaceable functions at the moment of a save, so a change
    // made after recording still counts. Without a settings manager the folder comes back empty,
    // which prepareSave refuses, and the format falls back to WAV.
    readRecordingFolderSetting = [] {
        auto* settings = SettingsManager::getInstance();
        return settings != nullptr ? settings->getStringSettingFor (REC_FOLDER_DIR) : juce::String();
    };
    readOggFormatSetting = [] {
        auto* settings = SettingsManager::getInstance();
        return settings != nullptr && settings->getBoolSettingFor (REC_OGG_FORMAT);
    };
}

RecordingManager::~RecordingManager()
{
    // An encoding still running is cut short; its partial file goes, the take stays.
    aliveToken.reset();
    // The order matters: the token is gone before the wait, so a completion message that is
    // already queued, or is posted during the wait, finds no owner and does nothing. The wait has
    // no time limit, because the thread object must not be destroyed while its thread runs.
    if (saveThread != nullptr)
        saveThread->signalThreadShouldExit();
    waitForSave();
}

bool RecordingManager::isSaving() const noexcept
{
    return saveThread != nullptr && saveThread->isThreadRunning();
}

void RecordingManager::waitForSave()
{
    if (saveThread != nullptr)
        saveThread->waitForThreadToExit (-1);
}

//==============================================================================
juce::Result RecordingManager::startRecording()
{
    if (recorder == nullptr)
        return juce::Result::fail (recorderUnavailableMessage);

    // The encoder reads the same file that a new take would empty, so recording has to wait until
    // the save has ended.
    if (isSaving())
        return juce::Result::fail (savingInterruptedMessage);

    // The outcome of creating the folder is not checked here: if it fails, the recorder cannot
    // open the file and its error reaches the caller.
    if (! tempFile.getParentDirectory().isDirectory())
        tempFile.getParentDirectory().createDirectory();

    // A file system without locks leaves the take unguarded; a file that cannot be opened is
    // reported by the recorder with its reason.
    if (claimTake (true) == TakeFileLock::Outcome::heldElsewhere)
        return juce::Result::fail (takeInUseMessage);

    return recorder->startRecording (tempFile);
}

// Ends the take and judges it by what reached the disk. If several things went wrong only one is
// reported, in the order write failure, dropped samples, format change.
juce::Result RecordingManager::stopRecording()
{
    if (recorder == nullptr)
        return juce::Result::ok();

    recorder->stopRecording();

    // Checked only after the recorder has closed the file, since its queue is written out during
    // the stop. An empty take is discarded at once; the received count then tells a silent device
    // (0 samples handed over) from a disk that took none of them.
    if (! holdsSamples (tempFile))
    {
        discardRecording();
        return juce::Result::fail (recorder->getReceivedSamples() == 0 ? nothingRecordedMessage : nothingWrittenMessage);
    }

    if (recorder->hadWriteFailure())
        return juce::Result::fail (takeNotWrittenMessage);

    if (recorder->getDroppedSamples() > 0)
        return juce::Result::fail (samplesLostMessage);

    if (recorder->wasEndedByFormatChange())
        return juce::Result::fail (endedByDeviceChangeMessage);

    return juce::Result::ok();
}

// A take held by another copy of the application is left alone. Otherwise the file goes first and
// the lock second, so no other copy can start a take in between and have it deleted.
void RecordingManager::discardRecording()
{
    if (claimTake (false) == TakeFileLock::Outcome::heldElsewhere)
        return;

    tempFile.deleteFile();
    takeLock.release();
}

// A running recording is not pending, although its file may already hold samples. A file system
// without locks still counts, since the take could otherwise never be offered for saving there. A
// successful claim is not released here.
bool RecordingManager::hasPendingTake() const
{
    if (recorder != nullptr && recorder->isRecording())
        return false;

    if (! holdsSamples (tempFile))
        return false;

    const auto claimed = claimTake (false);
    return claimed == TakeFileLock::Outcome::held || claimed == TakeFileLock::Outcome::unavailable;
}

namespace
{
/** Where a WAV file's data chunk begins (the first byte of its samples) and the size its header
    gives it; nothing when the file is no WAV file or has no data chunk in its first 4 KB. */
std::optional<std::pair<juce::int64, juce::uint32>> findDataChunk (const juce::File& take, juce::MemoryBlock& header)
{
    {
        juce::FileInputStream in (take);
        if (! in.openedOk() || in.readIntoMemoryBlock (header, 4096) < 12)
            return std::nullopt;
    }

    const auto* bytes = static_cast<const char*> (header.getData());
    if (std::memcmp (bytes, "RIFF", 4) != 0 || std::memcmp (bytes + 8, "WAVE", 4) != 0)
        return std::nullopt;

    // Walks the chunks after the 12-byte RIFF header; the condition guarantees that the 8 bytes of
    // chunk id and size lie within what was read. It also means that the returned data start can
    // never lie beyond the end of the file.
    for (size_t chunk = 12; chunk + 8 <= header.getSize();)
    {
        const auto chunkSize = juce::ByteOrder::littleEndianInt (bytes + chunk + 4);
        const auto dataStart = (juce::int64) chunk + 8;

        if (std::memcmp (bytes + chunk, "data", 4) == 0)
            return std::pair { dataStart, chunkSize };

        // Chunks are padded to an even length, so an odd size skips one byte more. For example, a
        // 16-byte format chunk at 12 has its content at 20 and leads to 36; a data chunk there
        // puts the first sample byte at 44.
        chunk = (size_t) dataStart + chunkSize + (chunkSize & 1);
    }

    return std::nullopt;
}
} // namespace

// Compares the file's real size with the data start instead of trusting the size in the header, so
// an unclosed take whose header still says 0 counts as holding samples. A 44-byte file with its
// data start at 44 holds none.
bool RecordingManager::holdsSamples (const juce::File& take)
{
    juce::MemoryBlock header;
    const auto data = findDataChunk (take, header);
    return data.has_value() && take.getSize() > data->first;
}

bool RecordingManager::repairTakeLengths (const juce::File& take)
{
    // A take whose writer never closed (the application ended while recording) still says it
    // holds no audio: its RIFF and data sizes are set to what the file holds.
    const auto fileSize = take.getSize();

    // WAV sizes are 32-bit fields, so a longer file cannot be described by them and is left
    // unchanged.
    if (fileSize < 44 || fileSize > (juce::int64) 0xffffffffLL)
        return false;

    juce::MemoryBlock header;
    const auto data = findDataChunk (take, header);

    if (! data.has_value())
        return false;

    const auto [dataStart, chunkSize] = *data;
    // A file of 1044 bytes with its data start at 44 gives a data size of 1000 and a RIFF size of
    // 1036, as the RIFF size leaves out the first 8 bytes.
    const auto held = (juce::uint32) (fileSize - dataStart);
    const auto riffSize = (juce::uint32) (fileSize - 8);

    // Lengths that are already right count as success, without opening the file for writing.
    if (chunkSize == held && juce::ByteOrder::littleEndianInt (static_cast<const char*> (header.getData()) + 4) == riffSize)
        return true;

    juce::FileOutputStream out (take);
    if (! out.openedOk())
        return false;

    // The stream opens an existing file at its end, so each write needs a position first. The RIFF
    // size sits at byte 4 and the data size in the 4 bytes just before the samples; the samples
    // themselves are not touched.
    out.setPosition (4);
    out.writeInt ((int) riffSize);
    out.setPosition (dataStart - 4);
    out.writeInt ((int) held);
    out.flush();
    return ! out.getStatus().failed();
}

//==============================================================================
juce::String RecordingManager::toLegalRecordingName (const juce::String& typedName)
{
    // Control characters are dropped before the check for "..", because removing characters can
    // bring two dots together: "./." becomes ".." and is refused. An empty result means that the
    // name is unusable.
    juce::String legal;
    for (auto c : juce::File::createLegalFileName (typedName.trim()))
        if (c >= 32 && c != 127)
            legal += juce::String::charToString (c);

    // No way up or out of the folder, and no hidden files.
    if (legal.contains (".."))
        return {};

    return legal.trimCharactersAtStart (". ").trimEnd();
}

// Returns an empty text when nothing was saved or the name is exactly as typed. Saving "riff" as
// "riff_1.wav" gives only the second reason, and saving "a/b" as "ab.wav" only the first. At least
// one reason is present whenever the names differ.
juce::String RecordingManager::describeRenamedTake (const juce::String& typedName, const juce::File& savedFile)
{
    const auto typed = typedName.trim();
    const auto legal = toLegalRecordingName (typedName);
    const auto finalName = savedFile.getFileNameWithoutExtension();

    if (savedFile == juce::File() || finalName == typed)
        return {};

    juce::StringArray reasons;

    if (legal != typed)
        reasons.add (TRANS ("characters a file name cannot hold were left out"));

    if (finalName != legal)
        reasons.add (TRANS ("a file named") + " \"" + legal + savedFile.getFileExtension() + "\" " + TRANS ("was already there"));

    return TRANS ("Saved as") + " \"" + savedFile.getFileName() + "\":\n" + reasons.joinIntoString ("; ") + ".";
}

juce::File RecordingManager::findFreeTarget (const juce::File& folder, const juce::String& name, const juce::String& extension)
{
    const auto legal = toLegalRecordingName (name);

    if (legal.isEmpty())
        return {};

    auto target = folder.getChildFile (legal + extension);

    // A link holds its name even when it leads nowhere: a take never goes through one.
    for (int n = 1; target.exists() || target.isSymbolicLink(); ++n)
        target = folder.getChildFile (legal + "_" + juce::String (n) + extension);

    return target.getParentDirectory() == folder ? target : juce::File();
}

// Fills the job only once the take and the folder have passed their checks; it writes no audio. An
// empty or relative folder setting fails here, since a relative path would depend on the current
// working directory.
juce::Result RecordingManager::prepareSave (juce::StringRef name, SaveJob& job) const
{
    if (! tempFile.existsAsFile())
        return juce::Result::fail (noRecordingMessage);

    if (claimTake (false) == TakeFileLock::Outcome::heldElsewhere)
        return juce::Result::fail (takeInUseMessage);

    // The setting comes from a file anyone can edit: only an existing absolute folder is used.
    const auto folderSetting = readRecordingFolderSetting != nullptr ? readRecordingFolderSetting() : juce::String();

    if (! juce::File::isAbsolutePath (folderSetting) || ! juce::File (folderSetting).isDirectory())
        return juce::Result::fail (cannotSaveMessage);

    const juce::File folder (folderSetting);
    job.ogg = readOggFormatSetting != nullptr && readOggFormatSetting();
    job.source = tempFile;
    job.target = findFreeTarget (folder, juce::String (name), job.ogg ? ".ogg" : ".wav");

    if (job.target == juce::File() || ! job.target.isAChildOf (folder))
        return juce::Result::fail (unusableNameMessage);

    return juce::Result::ok();
}

// Leaves the source in place; deleting the take is up to the caller. Only the OGG path looks at
// shouldStop, a plain copy runs to its end.
juce::Result RecordingManager::writeSave (const SaveJob& job, const std::function<bool()>& shouldStop)
{
    if (job.ogg)
        return encodeToOgg (job.source, job.target, shouldStop);

    if (const auto copied = kx::copyFileAtomically (job.source, job.target); copied.failed())
        return juce::Result::fail (cannotWriteFileMessage + " (" + copied.getErrorMessage() + ")");

    return juce::Result::ok();
}

juce::Result RecordingManager::encodeToOgg (const juce::File& source, const juce::File& target, const std::function<bool()>& shouldStop)
{
    // The take's own file, read as any audio from outside: it lives in the user's folders.
    const auto reader = audio_file_reading::open (source, { "the recorder", "WAV" }).reader;

    if (reader == nullptr)
        return juce::Result::fail (cannotReadForEncodingMessage);

    // Written beside the target under a hidden name and renamed when complete; a failure leaves
    // no partial file behind.
    kx::AtomicFileOutput partial (target);
    auto stream = partial.createStream();

    if (partial.failed())
    {
        const auto reason = partial.getStatus().getErrorMessage();
        juce::Logger::writeToLog ("RecordingManager: couldn't open " + target.getFullPathName() + " - " + reason);
        return juce::Result::fail (cannotWriteFileMessage + " (" + reason + ")");
    }

    juce::OggVorbisAudioFormat ogg;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        ogg.createWriterFor (stream.get(), reader->sampleRate, reader->numChannels, 16, {}, 0));

    if (writer == nullptr)
        return juce::Result::fail (cannotCreateOggWriterMessage);

    // Released only after the writer exists: until then the local pointer still owns the stream
    // and frees it on an early return. The writer is declared after the partial file, so on later
    // failures it is destroyed, and its stream closed, first.
    stream.release(); // the writer owns it now

    constexpr int chunk = 65536;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, chunk);

    for (juce::int64 position = 0; position < reader->lengthInSamples; position += chunk)
    {
        if (shouldStop != nullptr && shouldStop())
            return juce::Result::fail (savingInterruptedMessage);

        // The minimum is taken in 64 bits before narrowing, so long takes do not overflow. A take
        // of 150000 samples is read as 65536, 65536 and 18928.
        const auto count = (int) juce::jmin ((juce::int64) chunk, reader->lengthInSamples - position);

        if (! reader->read (&buffer, 0, count, position, true, true))
            return juce::Result::fail (cannotEncodeMessage);

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, count) || partial.failed())
            return juce::Result::fail (partial.failed() ? cannotWriteFileMessage + " (" + partial.getStatus().getErrorMessage() + ")"
                                                        : cannotEncodeMessage);
    }

    // Deleting the writer also deletes the stream it owns, so the last encoded data is written
    // before the commit puts the file under its final name.
    writer.reset(); // finishes the stream

    if (const auto committed = partial.commit(); committed.failed())
        return juce::Result::fail (cannotWriteFileMessage + " (" + committed.getErrorMessage() + ")");

    return juce::Result::ok();
}

//==============================================================================
juce::Result RecordingManager::encodeAndSaveToOggFile (const juce::File& target)
{
    const auto result = encodeToOgg (tempFile, target, {});
    if (result.wasOk())
        lastSavedFile = target;
    return result;
}

juce::Result RecordingManager::saveToFile (juce::StringRef name)
{
    SaveJob job;
    auto result = prepareSave (name, job);

    if (result.wasOk())
        result = writeSave (job, {});

    if (result.wasOk())
    {
        lastSavedFile = job.target;
        tempFile.deleteFile();
        takeLock.release();
    }

    return result;
}

// A refusal or a WAV save calls onDone before this method returns; an OGG save calls it later on
// the message thread, or not at all if the manager is destroyed first.
void RecordingManager::saveToFileAsync (juce::StringRef name, std::function<void (juce::Result)> onDone)
{
    if (isSaving())
    {
        onDone (juce::Result::fail (savingInterruptedMessage));
        return;
    }

    SaveJob job;
    const auto prepared = prepareSave (name, job);

    if (prepared.failed() || ! job.ogg)
    {
        // The prepared job is dropped for a WAV save: saveToFile prepares again and picks its own
        // free name.
        onDone (prepared.failed() ? prepared : saveToFile (name));
        return;
    }

    waitForSave(); // the previous thread has finished; reap it
    const std::weak_ptr<RecordingManager*> alive = aliveToken;
    const auto target = job.target;

    saveThread = std::make_unique<SaveThread> (job, [alive, target, onDone] (juce::Result result) {
        juce::MessageManager::callAsync ([alive, target, onDone, result] {
            if (auto owner = alive.lock())
            {
                if (result.wasOk())
                {
                    (*owner)->lastSavedFile = target;
                    (*owner)->takeLock.release(); // the take was deleted with the save
                }
                onDone (result);
            }
        });
    });
    saveThread->startThread();
}
