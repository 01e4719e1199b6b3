#include "KX_core/settings/SettingsManager.h"
#include "KX_core/standalone/SettingsFileSaver.h"
#include "settings/SettingsTestSupport.h"

#include <gtest/gtest.h>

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
