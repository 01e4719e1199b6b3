/*
 * Writes the settings file once changes have gone quiet, and carries a failure at quit over to the
 * next start. A change notice starts the timer, whose callback goes through saveNow() to
 * writeIfNeeded(); a failed write is reported to SettingsManager when there is one. The static
 * functions need no saver: they handle a sibling file ending in ".unsaved", which one run leaves
 * and the next reads and deletes, and clear leftover temporaries.
 */
#include "KX_core/standalone/SettingsFileSaver.h"

#include "KX_core/settings/FileKind.h"
#include "KX_core/settings/SettingsManager.h"
#include "atomic_file/AtomicFileWriter.h"

namespace kx
{
SettingsFileSaver::SettingsFileSaver (CheckedPropertiesFile& fileToSave, int delayMilliseconds)
    : file (fileToSave), delay (delayMilliseconds)
{
    file.addChangeListener (this);
}

SettingsFileSaver::~SettingsFileSaver()
{
    file.removeChangeListener (this);
}

void SettingsFileSaver::timerCallback()
{
    // A juce::Timer repeats until stopped. Each change restarts the countdown, so with 3500 ms,
    // changes at 0 and 2000 ms give one save at about 5500 ms.
    stopTimer();
    saveNow();
}

juce::Result SettingsFileSaver::writeIfNeeded()
{
    // Held over both the check and the write, so no change made under this lock falls between
    // them.
    const juce::ScopedLock lock (file.getLock());
    return file.needsToBeSaved() ? file.write() : juce::Result::ok();
}

bool SettingsFileSaver::saveNow()
{
    const auto written = writeIfNeeded();

    if (written.wasOk())
        return true;

    // What the file itself shows comes first; the write's own error is the fallback.
    auto reason = describeWhyNotWritable (file.getFile());

    if (reason.isEmpty())
        reason = written.getErrorMessage();

    if (auto* settings = SettingsManager::getInstance())
        settings->reportUnwritableFile (file.getFile(), reason);

    return false;
}

namespace
{
juce::File problemOfLastQuitFile (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".unsaved");
}
} // namespace

void SettingsFileSaver::keepProblemOfLastQuit (const juce::File& settingsFile, const juce::String& problem)
{
    const auto kept = problemOfLastQuitFile (settingsFile);
    kept.create();
    // takeProblemOfLastQuit() keeps only the first line, so line breaks become spaces here.
    replaceFileAtomically (kept, problem.replace ("\n", " "));
}

void SettingsFileSaver::forgetProblemOfLastQuit (const juce::File& settingsFile)
{
    problemOfLastQuitFile (settingsFile).deleteFile();
}

juce::String SettingsFileSaver::takeProblemOfLastQuit (const juce::File& settingsFile)
{
    const auto kept = problemOfLastQuitFile (settingsFile);

    if (! kept.existsAsFile())
        return {};

    // One line, and not much of it: the folder is anyone's to write in. Something other than a
    // file there is not opened (a pipe would hold the start until something writes to it).
    juce::String reason;
    if (describeNonRegularFile (kept).isEmpty())
    {
        if (juce::FileInputStream in (kept); in.openedOk())
        {
            juce::MemoryBlock head;
            in.readIntoMemoryBlock (head, 1000);
            reason = juce::String::fromUTF8 (static_cast<const char*> (head.getData()), (int) head.getSize())
                         .upToFirstOccurrenceOf ("\n", false, false).trim();
        }
    }

    // Deleted whether or not a reason was read, so the problem is told once. An empty file still
    // counts: the message then ends its first sentence with a full stop.
    kept.deleteFile();

    return TRANS ("The settings could not be saved when the application last quit")
           + (reason.isNotEmpty() ? ": " + reason : juce::String (".")) + "\n"
           + TRANS ("What changed in that session (the pedals, the input's mute, the audio devices) was lost.");
}

void SettingsFileSaver::removeStaleTemporaries (const juce::File& settingsFile)
{
    AtomicFileOutput::removeStaleTemporaries (settingsFile);

    const auto prefix = settingsFile.getFileNameWithoutExtension() + "_temp";
    const auto suffix = settingsFile.getFileExtension();

    for (const auto& entry : juce::RangedDirectoryIterator (settingsFile.getParentDirectory(), false, "*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();

        // For "a.settings", "a_temp3f.settings" goes on to the digit check and is deleted, while
        // "a_tempo.settings" fails it and stays. The length test keeps "a_temp.settings", whose
        // empty middle would pass containsOnly().
        if (! name.startsWith (prefix) || ! name.endsWith (suffix) || name.length() <= prefix.length() + suffix.length())
            continue;

        if (name.substring (prefix.length(), name.length() - suffix.length()).containsOnly ("0123456789abcdef"))
            entry.getFile().deleteFile();
    }
}
} // namespace kx
