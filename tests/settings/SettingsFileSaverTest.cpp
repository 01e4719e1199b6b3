#include "KX_core/settings/SettingsManager.h"
#include "KX_core/standalone/SettingsFileSaver.h"
#include "settings/SettingsTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <future>

#include <functional>

// The application's own settings file is saved a little after each change; a save that fails is
// told to the settings store with the file and the reason, so the player hears of it.
TEST (SettingsFileSaver, ASaveThatFailsIsToldWithTheFileAndTheReason)
{
    RedirectedHome home;
    SettingsManager::deleteInstance();

    juce::PropertiesFile::Options options;
    options.applicationName = "Saved";
    options.filenameSuffix = ".settings";
    options.folderName = home.getFolder().getChildFile (".config/Korvane Digital").getFullPathName();
    const auto file = options.getDefaultFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());

    {
        kx::CheckedPropertiesFile properties (file, options, 1u << 20);
        kx::SettingsFileSaver saver (properties);
        properties.setValue ("shouldMuteInput", false);
        EXPECT_TRUE (saver.saveNow());
        EXPECT_TRUE (SettingsManager::getInstance()->describeSaveProblem().isEmpty());
    }

    const struct
    {
        const char* name;
        std::function<void()> block;
        const char* reason;
    } cases[] = {
        { "a folder in the file's place", [&] { file.deleteFile(); file.createDirectory(); }, "it is a folder, not a file" },
        { "a file in the folder's place",
          [&] { file.getParentDirectory().deleteRecursively(); file.getParentDirectory().replaceWithText ("in the way"); },
          "is a file, not a folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SettingsManager::deleteInstance();
        c.block();

        kx::CheckedPropertiesFile properties (file, options, 1u << 20);
        kx::SettingsFileSaver saver (properties);
        properties.setValue ("shouldMuteInput", true);
        EXPECT_FALSE (saver.saveNow());

        const auto problem = SettingsManager::getInstance()->takeSaveProblemToAnnounce();
        EXPECT_TRUE (problem.contains (file.getFullPathName())) << problem;
        EXPECT_TRUE (problem.contains (c.reason)) << problem;

        file.getParentDirectory().deleteRecursively();
        file.getParentDirectory().deleteFile();
        file.getParentDirectory().createDirectory();
    }

    SettingsManager::deleteInstance();
}

// A save that fails at quit, when no notice can be shown, is told once at the next start.
TEST (SettingsFileSaver, ASaveThatFailedAtQuitIsToldOnceAtTheNextStart)
{
    RedirectedHome home;
    const auto file = home.getFolder().getChildFile ("Saved.settings");

    EXPECT_EQ (kx::SettingsFileSaver::takeProblemOfLastQuit (file), juce::String());

    kx::SettingsFileSaver::keepProblemOfLastQuit (file, "Settings cannot be saved to " + file.getFullPathName() + " (No space left on device).");
    const auto told = kx::SettingsFileSaver::takeProblemOfLastQuit (file);
    EXPECT_TRUE (told.contains ("could not be saved when the application last quit")) << told;
    EXPECT_TRUE (told.contains ("No space left on device")) << told;
    EXPECT_TRUE (told.contains ("the pedals")) << told;
    EXPECT_EQ (kx::SettingsFileSaver::takeProblemOfLastQuit (file), juce::String()); // once

    // A later quit that saves forgets an earlier failure.
    kx::SettingsFileSaver::keepProblemOfLastQuit (file, "full");
    kx::SettingsFileSaver::forgetProblemOfLastQuit (file);
    EXPECT_EQ (kx::SettingsFileSaver::takeProblemOfLastQuit (file), juce::String());
    EXPECT_EQ (home.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // A pipe under that name is not opened (it would hold the start until something wrote to
    // it), and a file of any size gives at most its first line of a thousand bytes.
    const auto kept = file.getSiblingFile (file.getFileName() + ".unsaved");
    ASSERT_EQ (::mkfifo (kept.getFullPathName().toRawUTF8(), 0600), 0);
    auto taking = std::async (std::launch::async, [&file] { return kx::SettingsFileSaver::takeProblemOfLastQuit (file); });

    if (taking.wait_for (std::chrono::seconds (5)) != std::future_status::ready)
    {
        ::close (::open (kept.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));
        taking.wait();
        ADD_FAILURE() << "the pipe was opened";
    }

    EXPECT_TRUE (taking.get().contains ("could not be saved when the application last quit"));
    EXPECT_FALSE (kept.exists());

    kept.replaceWithText (juce::String::repeatedString ("x", 5000) + "\nsecond line");
    EXPECT_EQ (kx::SettingsFileSaver::takeProblemOfLastQuit (file).fromFirstOccurrenceOf (": ", false, false).upToFirstOccurrenceOf ("\n", false, false),
               juce::String::repeatedString ("x", 1000));
}

// What a save killed half-way leaves beside the settings file goes at the next start; nothing
// else in the folder does.
TEST (SettingsFileSaver, TemporaryFilesOfAKilledSaveAreRemovedAndNothingElse)
{
    RedirectedHome home;
    const auto folder = home.getFolder();
    const auto file = folder.getChildFile ("Tonewick - Gemel.settings");
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES/>"));

    const char* stale[] = { ".Tonewick - Gemel.settings.0badf00d.tmp", "Tonewick - Gemel_temp1a2b3c4d.settings",
                            "Tonewick - Gemel_tempffffffff.settings" };
    const char* kept[] = { "Tonewick - Gemel.settings", "Tonewick - Gemel.settings.refused", "Settings.xml",
                           ".Settings.xml.0badf00d.tmp", "Tonewick - Gemel_temp.settings", "Tonewick - Gemel_tempnotes.settings",
                           ".Tonewick - Gemel.settings.mine.tmp", "Other_temp1a2b3c4d.settings" };

    for (const auto* name : stale)
        ASSERT_TRUE (folder.getChildFile (name).create().wasOk());
    for (const auto* name : kept)
        if (! folder.getChildFile (name).existsAsFile())
            ASSERT_TRUE (folder.getChildFile (name).create().wasOk());

    kx::SettingsFileSaver::removeStaleTemporaries (file);

    for (const auto* name : stale)
        EXPECT_FALSE (folder.getChildFile (name).exists()) << name;
    for (const auto* name : kept)
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;
    EXPECT_EQ (file.loadFileAsString(), "<PROPERTIES/>");
}
