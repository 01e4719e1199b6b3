#pragma once

#include "KX_core/recorder/Recorder.h"
#include "KX_core/recorder/TakeFileLock.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

/** The editor's side of a recording: starts and stops the processor's Recorder on a temporary
    take, and saves that take into the recordings folder under the name the player typed, as a
    copy (WAV) or encoded as Ogg Vorbis, or throws it away.

    A take is deleted only after it was saved or on the player's confirmation: a failed save
    keeps it. The take belongs to one running copy of the application at a time (see
    TakeFileLock); another copy is refused with takeInUseMessage. Saved files appear complete or not at all (they are written beside the target and
    renamed into place). Message thread, apart from the background encoding. */
class RecordingManager
{
public:
    static const juce::String recorderUnavailableMessage;
    static const juce::String noRecordingMessage;
    static const juce::String cannotSaveMessage;
    static const juce::String cannotReadForEncodingMessage;
    static const juce::String cannotWriteFileMessage;
    static const juce::String cannotCreateOggWriterMessage;
    static const juce::String cannotEncodeMessage;
    static const juce::String unusableNameMessage;
    static const juce::String samplesLostMessage;
    static const juce::String takeNotWrittenMessage;
    static const juce::String endedByDeviceChangeMessage;
    static const juce::String savingInterruptedMessage;
    static const juce::String takeInUseMessage;
    static const juce::String nothingRecordedMessage;
    static const juce::String nothingWrittenMessage;

    /** The take's file name in its folder. */
    static constexpr const char* temporaryTakeName = "TmpRec.wav";

    /** The take lives in folderForTake (created when a recording starts); by default the
        product's folder in the user's data folder (getDefaultTakeFolder). */
    explicit RecordingManager (const juce::File& folderForTake = {});
    ~RecordingManager();

    void setRecorder (Recorder* newRecorder) noexcept { recorder = newRecorder; }
    Recorder* getRecorder() const noexcept { return recorder; }

    juce::Result startRecording();
    /** Ends the take. Fails, with the reason, when part of the take was lost or the device's
        format change had already ended it; the take is kept either way. A take that holds no
        sample is no take: it is thrown away, and the failure says why nothing was recorded. */
    juce::Result stopRecording();
    void discardRecording();

    /** A stopped take that is neither saved nor discarded yet (maybe left by an earlier run), and
        holds at least one sample. A take that another running copy of the application holds is
        not: finding a take claims it, so only one copy offers it. */
    bool hasPendingTake() const;
    /** Whether a WAV take holds any sample past its header (whatever its header's sizes say, as
        for a take whose writer never finished). */
    static bool holdsSamples (const juce::File& take);
    /** Sets the sizes in a WAV take's header to what the file holds, for a take whose writer
        never finished (the application ended while recording). False when it is no WAV file
        or cannot be written. */
    static bool repairTakeLengths (const juce::File& take);

    /** Saves the take, encoding on the calling thread. */
    juce::Result saveToFile (juce::StringRef name);
    /** Saves the take; an Ogg Vorbis take is encoded on a background thread. onDone runs on the
        message thread (at once for a copy or a failure found before writing). */
    void saveToFileAsync (juce::StringRef name, std::function<void (juce::Result)> onDone);
    bool isSaving() const noexcept;
    /** Blocks until a background save has finished (tests, shutdown). */
    void waitForSave();

    juce::Result encodeAndSaveToOggFile (const juce::File& target);

    const juce::File& getTemporaryFile() const noexcept { return tempFile; }
    /** The last file a save wrote. */
    const juce::File& getLastSavedFile() const noexcept { return lastSavedFile; }

    /** Where a take is saved: the folder's child name + extension, or name_1, name_2 ... when
        that exists. Empty when name cannot be a file name inside folder. */
    static juce::File findFreeTarget (const juce::File& folder, const juce::String& name, const juce::String& extension);
    /** The typed name made safe for a file name, or empty when nothing usable is left. */
    static juce::String toLegalRecordingName (const juce::String& typedName);
    /** What the player is told when the saved file's name is not the typed one (characters left
        out, a number added): the final file name and why; empty when the name was kept. */
    static juce::String describeRenamedTake (const juce::String& typedName, const juce::File& savedFile);
    /** The product's folder in the user's data folder: $XDG_DATA_HOME/Korvane Digital/
        Tonewick - Gemel, or under ~/.local/share when that is not set. */
    static juce::File getDefaultTakeFolder();
    static juce::File getTakeFolderIn (const juce::String& xdgDataHome, const juce::File& home);

    /** Where the settings come from; the settings store by default (tests replace them). */
    std::function<juce::String()> readRecordingFolderSetting;
    std::function<bool()> readOggFormatSetting;

private:
    struct SaveJob
    {
        juce::File source, target;
        bool ogg = false;
    };

    class SaveThread;

    juce::Result prepareSave (juce::StringRef name, SaveJob& job) const;
    static juce::Result writeSave (const SaveJob& job, const std::function<bool()>& shouldStop);
    static juce::Result encodeToOgg (const juce::File& source, const juce::File& target, const std::function<bool()>& shouldStop);

    /** Held from the start of a take until it is saved or thrown away. */
    TakeFileLock::Outcome claimTake (bool createIfMissing) const { return takeLock.acquire (tempFile, createIfMissing); }

    Recorder* recorder = nullptr;
    juce::File tempFile, lastSavedFile;
    mutable TakeFileLock takeLock;
    std::unique_ptr<SaveThread> saveThread;
    std::shared_ptr<RecordingManager*> aliveToken;

    JUCE_DECLARE_NON_COPYABLE (RecordingManager)
};
