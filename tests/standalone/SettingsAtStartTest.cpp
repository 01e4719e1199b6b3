#include "ApplicationStart.h"
#include "common/PeakMemory.h"

#include <gtest/gtest.h>

#include <functional>

using standalone_test::StartOutcome;

namespace
{
constexpr size_t maximumSettingsBytes = 32u * 1024u * 1024u;
constexpr std::int64_t memoryBound = 300 * 1024 * 1024;

/** A settings file with one value replaced (or added). */
juce::MemoryBlock settingsWith (juce::StringPairArray values, const juce::String& key, const juce::String& value)
{
    values.set (key, value);
    return standalone_test::settingsFileOf (values);
}

class SettingsAtStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("settings-at-start");
        // What a first start and quit leave: the saved sound, the mute, the device set-up.
        written = standalone_test::startWithSettingsFile (folder, {}, maximumSettingsBytes).writtenAtQuit;
        written.set ("windowX", "100");
        written.set ("windowY", "80");
        written.set ("windowFrame", "22 1 1 1");
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
    juce::StringPairArray written;
};
} // namespace

// Each value of .settings the application reads at start, damaged as a file on a user's disk may
// be: the application starts, takes what it can read, and says what it could not. JUCE's decoder
// allocated whatever count stood before a saved sound's dot: -1, 3000000000 and 4294967295 ended
// every start in std::bad_alloc, and 2000000000 took 2 GB.
TEST_F (SettingsAtStart, EveryValueIsReadOrRefusedAndToldAndTheApplicationStarts)
{
    ASSERT_TRUE (written.containsKey ("filterState"));
    ASSERT_TRUE (written.containsKey ("audioSetup"));

    const auto soundRefused = [] (const StartOutcome& o) { return o.savedSoundRefusal.contains ("could not be read"); };
    const auto startsMuted = [] (const StartOutcome& o) { return o.inputMuted; };
    const auto noPlace = [] (const StartOutcome& o) { return ! o.place.has_value(); };

    const struct
    {
        const char* key;
        juce::String value;
        std::function<bool (const StartOutcome&)> expected;
    } cases[] = {
        { "filterState", "-1.AAAA", soundRefused },
        { "filterState", "3000000000.AAAA", soundRefused },
        { "filterState", "4294967295.AAAA", soundRefused },
        { "filterState", "2000000000.AAAA", soundRefused },
        { "filterState", "4.AAAAAA", soundRefused }, // decodes, but is no saved state
        { "filterState", "", [] (const StartOutcome& o) { return o.savedSoundRefusal.isEmpty(); } },
        { "shouldMuteInput", "abc", startsMuted },
        { "shouldMuteInput", "", startsMuted },
        { "shouldMuteInput", "false", [] (const StartOutcome& o) { return ! o.inputMuted; } },
        { "windowX", "99999999999", noPlace },
        { "windowY", "abc", noPlace },
        { "windowFrame", "22 1 1 99999999999", [] (const StartOutcome& o) { return o.place.has_value() && o.place->frame.isEmpty(); } },
        { "audioSetup", "<DEVICESETUP audioDeviceRate=\"nan\" audioDeviceBufferSize=\"99999999999\" audioDeviceInChans=\"12\"/>",
          [] (const StartOutcome& o) {
              const auto setup = o.writtenAtQuit["audioSetup"];
              return ! setup.contains ("nan") && ! setup.contains ("99999999999") && ! setup.contains ("\"12\"");
          } },
        { "audioSetup", juce::String::repeatedString ("<a>", 1000), [] (const StartOutcome& o) { return o.writtenAtQuit.containsKey ("audioSetup"); } },
        { "lastStateFile", "relative/state", [] (const StartOutcome& o) {
              return o.lastStateFile == juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " = " + c.value.substring (0, 80));
        const test_support::PeakMemory memory;
        const auto outcome = standalone_test::startWithSettingsFile (folder, settingsWith (written, c.key, c.value), maximumSettingsBytes);

        EXPECT_TRUE (c.expected (outcome)) << outcome.savedSoundRefusal;
        EXPECT_TRUE (outcome.settingsRefusal.isEmpty()) << outcome.settingsRefusal;
        EXPECT_LT (memory.riseInBytes(), memoryBound);
        // What the user saw start is what is written at quit: the file stays readable.
        EXPECT_TRUE (outcome.writtenAtQuit.containsKey ("filterState"));
    }
}
