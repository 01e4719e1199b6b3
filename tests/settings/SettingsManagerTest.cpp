/*
 * Exercises the settings store against real files under a temporary HOME: what it creates, reads,
 * refuses and writes back, whom it calls on a change, and what it tells the user when saving
 * fails. The store is a singleton that reads its file when it is created, so a test puts a file in
 * place first and fetches the store afterwards, or deletes and refetches it to see what reached
 * the disk. Results are checked through the getters, through the file parsed apart from the store,
 * and through the captured log. Failing saves are provoked by a plain file standing where the
 * settings folder belongs. A reference to the store dies with deleteInstance() and must be fetched
 * again.
 */
#include <gtest/gtest.h>

#include "KX_core/settings/SettingsManager.h"
#include "settings/SettingsTestSupport.h"
#include "common/XmlTestTexts.h"

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Gives each test its own HOME, log and store. GoogleTest calls TearDown() before it destroys the
// fixture's members, so the store's last save at deletion still goes to the temporary HOME and its
// messages still reach the capturing logger.
class SettingsManagerTest : public ::testing::Test
{
protected:
    // A store left over from another test in the same program would still hold that test's file
    // and values, so it is dropped before this test first asks for one.
    void SetUp() override { SettingsManager::deleteInstance(); }
    void TearDown() override { SettingsManager::deleteInstance(); }

    // The store as a new process would see it: the file is read again.
    SettingsManager& restart()
    {
        // Deleting the store is also its shut-down, which saves a change whose earlier save
        // failed. References obtained before this call dangle afterwards, so tests go on with the
        // returned one.
        SettingsManager::deleteInstance();
        return *SettingsManager::getInstance();
    }

    // Spelled out from the temporary home rather than asked of the store, so a change of location
    // in the store shows up as a failure here.
    juce::File expectedFile() const
    {
        return home.getFolder().getChildFile (".config/Korvane Digital/Tonewick - Gemel/Settings.xml");
    }

    // Call it while no store exists or before a restart(): a store already running has read its
    // file and would not notice the new content.
    void writeFile (const juce::String& content)
    {
        expectedFile().getParentDirectory().createDirectory();
        expectedFile().replaceWithText (content);
    }

    // Goes round the store to see what is really on disk. The result is null when the file is
    // missing or does not parse.
    std::unique_ptr<juce::XmlElement> parseFile() const { return juce::parseXML (expectedFile()); }

    // Declared before the logger and so destroyed after it: the folder goes away last, once the
    // store and the logger are gone.
    RedirectedHome home;
    CapturingLogger logger;
};

// Adds nothing to the listener base; its address serves as the identity under which callbacks are
// registered and later removed.
struct Owner : SettingsManager::Listener
{
};
} // namespace

TEST_F (SettingsManagerTest, FirstUseCreatesTheFoldersAndAnEmptyRootAndServesDefaults)
{
    // Shows that the folder checked for below is the store's work and was not there beforehand.
    ASSERT_FALSE (expectedFile().getParentDirectory().exists());

    auto& settings = *SettingsManager::getInstance();

    EXPECT_EQ (settings.getSettingsFile(), expectedFile());
    ASSERT_TRUE (expectedFile().existsAsFile());
    EXPECT_TRUE (expectedFile().loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const auto root = parseFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "TonewickGemel");
    // Defaults are not written to the file. A key that was never set is absent, and the getters
    // answer for it with an empty string, 0, 0.0 or false.
    EXPECT_EQ (root->getNumAttributes(), 0);
    EXPECT_EQ (root->getNumChildElements(), 0);

    for (const auto& key : { REC_OGG_FORMAT, REC_FOLDER_DIR, TOOLTIPS_OFF, TOOLTIPS_LANGUAGE, VALUE_POPUPS_OFF,
                             LAST_STORE_VERSION_CHECKED })
    {
        EXPECT_FALSE (settings.settingExists (key)) << key;
        EXPECT_EQ (settings.getStringSettingFor (key), juce::String()) << key;
        EXPECT_EQ (settings.getIntSettingFor (key), 0) << key;
        EXPECT_EQ (settings.getDoubleSettingFor (key), 0.0) << key;
        EXPECT_FALSE (settings.getBoolSettingFor (key)) << key;
    }

    EXPECT_TRUE (settings.isUsable());
    // A missing file is the normal first start, so it must not be logged as a problem.
    EXPECT_TRUE (logger.lines.isEmpty()) << logger.text();
}

TEST_F (SettingsManagerTest, ValuesSurviveARestartInTheirStoredForms)
{
    auto& settings = *SettingsManager::getInstance();
    // Mixes characters that XML must escape (&, quotes, <) with two-byte UTF-8 letters. The bytes
    // go through CharPointer_UTF8 because a plain char pointer given to juce::String is taken as
    // ASCII.
    const juce::String folder (juce::CharPointer_UTF8 ("/home/player/Riffs & \"takes\" <\xc3\xa9t\xc3\xa9>"));

    settings.setStringSetting (REC_FOLDER_DIR, folder);
    settings.setBoolSetting (REC_OGG_FORMAT, true);
    settings.setBoolSetting (VALUE_POPUPS_OFF, false);
    settings.setIntSetting (LAST_STORE_VERSION_CHECKED, 42);
    settings.setDoubleSetting ("reference-pitch", 441.25);
    settings.setStringSetting (TOOLTIPS_LANGUAGE, kx::LocalizationOptions::japanese);

    const auto root = parseFile();
    ASSERT_NE (root, nullptr);
    // Bools are stored as "1" and "0". A missing attribute would read as an empty string here, so
    // the "0" below also proves that false is written out and not left away.
    EXPECT_EQ (root->getStringAttribute (REC_OGG_FORMAT), "1");
    EXPECT_EQ (root->getStringAttribute (VALUE_POPUPS_OFF), "0");
    EXPECT_EQ (root->getStringAttribute (LAST_STORE_VERSION_CHECKED), "42");

    auto& reread = restart();
    EXPECT_EQ (reread.getStringSettingFor (REC_FOLDER_DIR), folder);
    EXPECT_TRUE (reread.getBoolSettingFor (REC_OGG_FORMAT));
    EXPECT_FALSE (reread.getBoolSettingFor (VALUE_POPUPS_OFF));
    // A stored false and a missing key both read as false; this tells them apart.
    EXPECT_TRUE (reread.settingExists (VALUE_POPUPS_OFF));
    EXPECT_EQ (reread.getIntSettingFor (LAST_STORE_VERSION_CHECKED), 42);
    EXPECT_DOUBLE_EQ (reread.getDoubleSettingFor ("reference-pitch"), 441.25);
    EXPECT_EQ (reread.getStringSettingFor (TOOLTIPS_LANGUAGE), kx::LocalizationOptions::japanese);
}

// Setting a-key=1, b-key=2, a-key=3 must leave a-key="3" ahead of b-key: a second set replaces the
// value in place instead of moving the attribute to the end.
TEST_F (SettingsManagerTest, AttributesKeepTheOrderInWhichTheyWereFirstSet)
{
    auto& settings = *SettingsManager::getInstance();
    settings.setIntSetting ("a-key", 1);
    settings.setIntSetting ("b-key", 2);
    settings.setIntSetting ("a-key", 3);

    const auto root = parseFile();
    ASSERT_EQ (root->getNumAttributes(), 2);
    EXPECT_EQ (root->getAttributeName (0), "a-key");
    EXPECT_EQ (root->getAttributeValue (0), "3");
    EXPECT_EQ (root->getAttributeName (1), "b-key");
}

TEST_F (SettingsManagerTest, HandEditedBoolsAreReadByTheirFirstNonBlankCharacter)
{
    // One character decides: "1", or a t or y in either case, means true. So "  t" is true once
    // its blanks are skipped, while "2" and "on" are false because neither '2' nor 'o' is among
    // them.
    const std::vector<std::pair<const char*, bool>> cases {
        { "1", true }, { "yes", true }, { "True", true }, { "Y", true }, { "  t", true },
        { "0", false }, { "no", false }, { "false", false }, { "", false }, { "2", false }, { "on", false },
    };

    juce::XmlElement root ("TonewickGemel");
    for (size_t i = 0; i < cases.size(); ++i)
        root.setAttribute ("flag-" + juce::String ((int) i), cases[i].first);
    // Written before the first getInstance() of the test, since that call is what reads the file.
    writeFile (root.toString());

    auto& settings = *SettingsManager::getInstance();
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ (settings.getBoolSettingFor ("flag-" + juce::String ((int) i)), cases[i].second)
            << "value \"" << cases[i].first << "\"";
}

// Hand-edited numbers are read only as the numbers they are: JUCE's reader wrapped
// "99999999999" around and read "1e400" as 1 and "abc" as 0 (which is also what a missing key gives).
TEST_F (SettingsManagerTest, HandEditedNumbersAreReadOnlyWhenTheyAreNumbers)
{
    // The two readings of one text may differ: "2.5" is 2.5 as a double but 0 as an int, not cut
    // to 2, and 99999999999 fits a double but lies above the int limit of 2147483647, so its int
    // is 0. Blanks around a number are accepted, as in " -7 ", but trailing letters spoil the
    // whole value: "12abc" gives 0, not 12.
    const struct
    {
        const char* text;
        int whole;
        double number;
    } cases[] = {
        { "42", 42, 42.0 }, { " -7 ", -7, -7.0 }, { "2.5", 0, 2.5 }, { "abc", 0, 0.0 }, { "", 0, 0.0 }, { "nan", 0, 0.0 },
        { "inf", 0, 0.0 }, { "1e400", 0, 0.0 }, { "99999999999", 0, 99999999999.0 }, { "12abc", 0, 0.0 },
    };

    juce::XmlElement root ("TonewickGemel");
    for (size_t i = 0; i < std::size (cases); ++i)
        root.setAttribute ("n" + juce::String ((int) i), cases[i].text);
    writeFile (root.toString());

    auto& settings = *SettingsManager::getInstance();
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_EQ (settings.getIntSettingFor ("n" + juce::String ((int) i)), cases[i].whole) << cases[i].text;
        // Exact comparison is fine here: 2.5, 99999999999 and the other expected values have exact
        // double representations.
        EXPECT_EQ (settings.getDoubleSettingFor ("n" + juce::String ((int) i)), cases[i].number) << cases[i].text;
    }
}

TEST_F (SettingsManagerTest, EverySetWritesTheFileAndRunsTheKeysCallbacksEvenWhenUnchanged)
{
    auto& settings = *SettingsManager::getInstance();
    Owner owner;
    int oggCalls = 0, otherCalls = 0;
    // The store has to change the value before it runs the callbacks, because listeners read the
    // new value back through the getter instead of receiving it as an argument.
    settings.addOnSettingsChangeCallback (&owner, REC_OGG_FORMAT, [&] {
        ++oggCalls;
        EXPECT_TRUE (SettingsManager::getInstance()->getBoolSettingFor (REC_OGG_FORMAT)); // new value visible
    });
    settings.addOnSettingsChangeCallback (&owner, VALUE_POPUPS_OFF, [&] { ++otherCalls; });

    settings.setBoolSetting (REC_OGG_FORMAT, true);
    // With the file gone, its return after the next call can only come from that call, which sets
    // the value the key already has.
    ASSERT_TRUE (expectedFile().deleteFile());
    settings.setBoolSetting (REC_OGG_FORMAT, true);

    EXPECT_EQ (oggCalls, 2);
    EXPECT_EQ (otherCalls, 0);
    EXPECT_TRUE (expectedFile().existsAsFile());
}

TEST_F (SettingsManagerTest, RemovingAKeyRewritesTheFileWithoutItAndRunsNoCallback)
{
    auto& settings = *SettingsManager::getInstance();
    Owner owner;
    int calls = 0;
    settings.addOnSettingsChangeCallback (&owner, REC_FOLDER_DIR, [&] { ++calls; });
    settings.setStringSetting (REC_FOLDER_DIR, "/tmp/riffs");
    settings.setIntSetting (LAST_STORE_VERSION_CHECKED, 7);
    // The set above has already run the callback once; starting again from zero makes the later
    // check speak of the removals alone.
    calls = 0;

    // Deleting the file makes any write visible, so the check below can tell "nothing written"
    // from "written with the same content".
    ASSERT_TRUE (expectedFile().deleteFile());
    settings.removeSetting ("never-set");
    EXPECT_FALSE (expectedFile().exists()) << "removing a missing key must write nothing";

    settings.removeSetting (REC_FOLDER_DIR);
    EXPECT_FALSE (settings.settingExists (REC_FOLDER_DIR));
    EXPECT_EQ (calls, 0);

    // The file was deleted above, so finding the 7 in it again shows that a save writes the whole
    // store from memory and does not patch what is on disk.
    const auto root = parseFile();
    ASSERT_NE (root, nullptr);
    EXPECT_FALSE (root->hasAttribute (REC_FOLDER_DIR));
    EXPECT_EQ (root->getIntAttribute (LAST_STORE_VERSION_CHECKED), 7);
}

// The name of the root element is not a condition for reading. The foreign root and its child
// elements stay in memory and go back out with the next save, so data the store does not use
// survives.
TEST_F (SettingsManagerTest, AForeignRootAndItsChildrenAreReadAndKept)
{
    writeFile ("<?xml version=\"1.0\"?>\n<OtherProduct rec-ogg-format=\"1\"><Window x=\"3\"/></OtherProduct>");

    auto& settings = *SettingsManager::getInstance();
    EXPECT_TRUE (settings.getBoolSettingFor (REC_OGG_FORMAT));
    // This change forces a rewrite; without it the checks below would merely see the file as the
    // test wrote it.
    settings.setIntSetting (LAST_STORE_VERSION_CHECKED, 5);

    const auto root = parseFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "OtherProduct");
    EXPECT_EQ (root->getStringAttribute (REC_OGG_FORMAT), "1");
    ASSERT_NE (root->getChildByName ("Window"), nullptr);
    EXPECT_EQ (root->getChildByName ("Window")->getIntAttribute ("x"), 3);
}

// A file a text editor saved again in UTF-16 or UTF-32, with its byte-order mark or without, is
// read, not refused (and so left unsaved for the session) for an encoding it was never told.
TEST_F (SettingsManagerTest, AFileSavedInUtf16OrUtf32IsRead)
{
    const juce::String text ("<?xml version=\"1.0\"?>\n<TonewickGemel rec-ogg-format=\"1\" last_store_version_checked=\"12\"/>");

    // Two unit sizes, two byte orders, with and without the mark: eight files with the same text.
    // The text names no encoding, so without a mark the bytes themselves must give it away.
    for (const auto unitBytes : { 2, 4 })
        for (const auto bigEndian : { false, true })
            for (const auto withMark : { false, true })
            {
                SCOPED_TRACE ("UTF-" + juce::String (unitBytes * 8) + (bigEndian ? " BE" : " LE") + (withMark ? " with its mark" : ""));
                // The old store goes before the file is replaced, so the next getInstance() reads
                // the new bytes instead of serving the values of the previous round.
                SettingsManager::deleteInstance();
                expectedFile().getParentDirectory().createDirectory();
                const auto bytes = test_support::wideText (text, unitBytes, bigEndian, withMark);
                ASSERT_TRUE (expectedFile().replaceWithData (bytes.getData(), bytes.getSize()));

                auto& settings = *SettingsManager::getInstance();
                EXPECT_TRUE (settings.isUsable()) << settings.getLoadError();
                EXPECT_TRUE (settings.getBoolSettingFor (REC_OGG_FORMAT));
                EXPECT_EQ (settings.getIntSettingFor (LAST_STORE_VERSION_CHECKED), 12);
            }
}

// A file that has content but cannot be used puts the store out of use for the session: sets and
// removals are refused and logged, no callback runs, and the file keeps its content, even at
// shut-down.
TEST_F (SettingsManagerTest, ADamagedFileIsKeptUnchangedAndTheLogSaysWhyNothingIsSaved)
{
    // A depth of 2 gives two opening tags followed by two closing ones. A level takes 15 + 16 = 31
    // characters, so 20,000 levels make 620,000 and 200,000 make 6,200,000.
    const auto nested = [] (int depth)
    {
        return juce::String::repeatedString ("<TonewickGemel>", depth) + juce::String::repeatedString ("</TonewickGemel>", depth);
    };

    // The parser must never see the deep ones (it recurses per level), nor may they be written
    // back: re-indented, 20,000 levels grow to hundreds of megabytes.
    const struct
    {
        // The order of the checks matters. 200,000 levels are refused for their size before their
        // depth is looked at, while 20,000 pass the size check and are refused for depth. Where a
        // stray '&' comes before 100 nested levels, the '&' must be named although 100 is beyond
        // the limit of 64. The 100,001 references are one more than allowed.
        juce::String content;
        // A part of the message, looked for both in the log and in getLoadError().
        juce::String reason;
    } damaged[] = {
        { "not xml at all", "not XML" },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", "empty" }, // cut off before the root
        { juce::String::fromUTF8 ("\x01\x02\xff\xfe garbage", 12), "not XML" },
        { nested (200000), "too large" },
        { nested (20000), "nested deeper than 64 levels" },
        { "<TonewickGemel a=\"" + juce::String::repeatedString ("x", (int) SettingsManager::maximumFileBytes) + "\"/>", "too large" },
        { "<!DOCTYPE TonewickGemel [<!ENTITY e \"<a/>\">]><TonewickGemel>&e;</TonewickGemel>", "document type" },
        { "<TonewickGemel>&</TonewickGemel>;" + nested (100) + "</TonewickGemel>", "an '&' that begins no entity" },
        { "<TonewickGemel a=\"&\"/>;\">" + nested (100) + "</TonewickGemel>", "an '&' that begins no entity" },
        { "<TonewickGemel a=\"&e;\"/>", "an unknown entity \"&e;\"" },
        { "<TonewickGemel>" + juce::String::repeatedString ("&lt;", 100001) + "</TonewickGemel>",
          "too complex (more than 100000 entity and character references)" },
    };

    for (const auto& [content, reason] : damaged)
    {
        SCOPED_TRACE (content.substring (0, 60).toStdString());
        SettingsManager::deleteInstance();
        // Several cases share a reason, so lines left from the previous one could satisfy this
        // one's checks.
        logger.lines.clear();
        writeFile (content);
        const auto before = expectedFile().loadFileAsString();

        auto& settings = *SettingsManager::getInstance();
        Owner owner;
        int calls = 0;
        settings.addOnSettingsChangeCallback (&owner, REC_OGG_FORMAT, [&] { ++calls; });

        EXPECT_FALSE (settings.isUsable());
        EXPECT_FALSE (settings.settingExists (REC_OGG_FORMAT));
        EXPECT_FALSE (settings.getBoolSettingFor (REC_OGG_FORMAT));

        settings.setBoolSetting (REC_OGG_FORMAT, true);
        settings.removeSetting (REC_OGG_FORMAT);

        // Unlike a change whose save failed, a refused change is not kept in memory either: the
        // getter still gives the default.
        EXPECT_FALSE (settings.getBoolSettingFor (REC_OGG_FORMAT));
        EXPECT_EQ (calls, 0);
        EXPECT_EQ (expectedFile().loadFileAsString(), before);
        EXPECT_TRUE (logger.text().contains (expectedFile().getFullPathName())) << logger.text();
        EXPECT_TRUE (logger.text().contains ("\"rec-ogg-format\" not saved")) << logger.text();
        EXPECT_TRUE (logger.text().contains (reason)) << logger.text().substring (0, 2000);
        EXPECT_TRUE (settings.getLoadError().contains (reason)) << settings.getLoadError();

        // Deleting the store is a further chance to write, as it saves pending changes; the
        // refused ones must not count as pending.
        SettingsManager::deleteInstance();
        EXPECT_EQ (expectedFile().loadFileAsString(), before) << "shut-down must not write either";
    }
}

// A file of no bytes holds nothing that could be lost, so the store starts afresh and saves over
// it. A file with just the XML declaration is refused instead, as the damaged files above show.
TEST_F (SettingsManagerTest, AnEmptyFileIsReplacedByAFreshOne)
{
    writeFile ({});

    auto& settings = *SettingsManager::getInstance();
    EXPECT_TRUE (settings.isUsable());
    settings.setBoolSetting (REC_OGG_FORMAT, true);
    EXPECT_TRUE (restart().getBoolSettingFor (REC_OGG_FORMAT));
}

TEST_F (SettingsManagerTest, AFailedSaveIsLoggedKeptInMemoryAndSavedByTheNextChange)
{
    auto& settings = *SettingsManager::getInstance();
    const auto folder = expectedFile().getParentDirectory();

    // Put a plain file where the settings folder was, so nothing can be written there.
    ASSERT_TRUE (folder.deleteRecursively());
    // A file in the folder's place makes the write fail for any user, whereas permission bits
    // would not stop a superuser.
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    settings.setStringSetting (REC_FOLDER_DIR, "/tmp/riffs");
    EXPECT_TRUE (settings.getLastSaveResult().failed());
    EXPECT_EQ (settings.getStringSettingFor (REC_FOLDER_DIR), "/tmp/riffs");
    EXPECT_TRUE (logger.text().contains ("could not save")) << logger.text();

    ASSERT_TRUE (folder.deleteFile());
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // A change to a different key is enough: the save takes everything in memory with it,
    // including the folder whose own save failed.
    settings.setBoolSetting (REC_OGG_FORMAT, true);
    EXPECT_TRUE (settings.getLastSaveResult().wasOk());

    auto& reread = restart();
    EXPECT_EQ (reread.getStringSettingFor (REC_FOLDER_DIR), "/tmp/riffs");
    EXPECT_TRUE (reread.getBoolSettingFor (REC_OGG_FORMAT));
}

TEST_F (SettingsManagerTest, AChangeWhoseSaveFailedIsSavedAgainAtShutDown)
{
    auto& settings = *SettingsManager::getInstance();
    const auto folder = expectedFile().getParentDirectory();
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    settings.setIntSetting (LAST_STORE_VERSION_CHECKED, 9);
    ASSERT_TRUE (settings.getLastSaveResult().failed());

    ASSERT_TRUE (folder.deleteFile());
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // No setter runs after the way is cleared, so the 9 can reach the disk only through the save
    // made when restart() deletes the old store.
    EXPECT_EQ (restart().getIntSettingFor (LAST_STORE_VERSION_CHECKED), 9);
}

TEST_F (SettingsManagerTest, AKeyThatIsNoXmlNameIsRefusedSoTheFileStaysReadable)
{
    auto& settings = *SettingsManager::getInstance();
    settings.setBoolSetting (REC_OGG_FORMAT, true);
    // Keys become attribute names, and a name with a blank, or an empty one, would make the XML
    // malformed. The next start would then refuse the whole file, and the good setting above would
    // be lost with the bad key.
    settings.setStringSetting ("has blank", "x");
    settings.setStringSetting ("", "x");

    EXPECT_FALSE (settings.settingExists ("has blank"));
    auto& reread = restart();
    EXPECT_TRUE (reread.isUsable());
    EXPECT_TRUE (reread.getBoolSettingFor (REC_OGG_FORMAT));
}

TEST_F (SettingsManagerTest, InitialUpdateRunsOneListenersCallbacksInKeyOrderThenRegistrationOrder)
{
    auto& settings = *SettingsManager::getInstance();
    Owner first, second;
    std::vector<std::string> calls;
    settings.addOnSettingsChangeCallback (&first, REC_OGG_FORMAT, [&] { calls.push_back ("ogg"); });
    settings.addOnSettingsChangeCallback (&first, VALUE_POPUPS_OFF, [&] { calls.push_back ("popups-1"); });
    settings.addOnSettingsChangeCallback (&second, VALUE_POPUPS_OFF, [&] { calls.push_back ("other listener"); });
    settings.addOnSettingsChangeCallback (&first, VALUE_POPUPS_OFF, [&] { calls.push_back ("popups-2"); });

    settings.doInitialCallbacksUpdate (&first);
    // REC_OGG_FORMAT was registered first but runs last, so the keys set the order; within
    // VALUE_POPUPS_OFF the two callbacks keep the order of registration. The second listener is
    // not called at all.
    EXPECT_EQ (calls, (std::vector<std::string> { "popups-1", "popups-2", "ogg" }));

    calls.clear();
    settings.removeCallbacks (&first);
    settings.removeCallbacks (&first); // nothing left to remove: no effect
    // Runs a key's callbacks without changing or setting its value; what still answers belongs to
    // the listener that was not removed.
    settings.notifyCallbacks (VALUE_POPUPS_OFF);
    settings.notifyCallbacks (REC_OGG_FORMAT);
    EXPECT_EQ (calls, (std::vector<std::string> { "other listener" }));
}

TEST_F (SettingsManagerTest, CallbacksMayAddAndRemoveCallbacksWhileTheyRun)
{
    auto& settings = *SettingsManager::getInstance();
    std::vector<std::string> calls;
    // Held by pointer so that a callback can destroy it in the middle of a walk.
    auto removed = std::make_unique<Owner>();
    Owner editor, lateComer;

    // The first callback tears down another listener and registers a new one, the way a window
    // closing in response to a setting would.
    settings.addOnSettingsChangeCallback (&editor, REC_OGG_FORMAT, [&] {
        calls.push_back ("editor");
        // Unregistered before it is destroyed, so the store is not left with a pointer to a dead
        // listener.
        settings.removeCallbacks (removed.get());
        removed.reset();
        for (int i = 0; i < 64; ++i) // enough to reallocate the list
            settings.addOnSettingsChangeCallback (&lateComer, REC_OGG_FORMAT, [&] { calls.push_back ("late"); });
    });
    settings.addOnSettingsChangeCallback (removed.get(), REC_OGG_FORMAT, [&] { calls.push_back ("removed"); });
    settings.addOnSettingsChangeCallback (&editor, REC_OGG_FORMAT, [&] { calls.push_back ("editor 2"); });

    settings.setBoolSetting (REC_OGG_FORMAT, true);
    // A walk covers the callbacks registered when it began, less those removed meanwhile:
    // "removed" is skipped though it was next in line, and the 64 late ones wait for the next
    // change.
    EXPECT_EQ (calls, (std::vector<std::string> { "editor", "editor 2" }));

    // A callback that removes its own listener mid-walk.
    calls.clear();
    settings.removeCallbacks (&editor);
    settings.removeCallbacks (&lateComer);
    Owner selfRemoving;
    settings.addOnSettingsChangeCallback (&selfRemoving, VALUE_POPUPS_OFF, [&] {
        calls.push_back ("self");
        settings.removeCallbacks (&selfRemoving);
        // Runs after the callback has removed itself, and still reaches the store through its own
        // captures. The store must therefore keep a callback alive until it returns, even when it
        // is no longer registered.
        settings.setBoolSetting (REC_OGG_FORMAT, false); // a nested change runs too
    });
    settings.addOnSettingsChangeCallback (&selfRemoving, VALUE_POPUPS_OFF, [&] { calls.push_back ("self 2"); });
    settings.setBoolSetting (VALUE_POPUPS_OFF, true);
    settings.setBoolSetting (VALUE_POPUPS_OFF, true);
    // "self 2" belongs to the listener removed during the first walk, so it is skipped there, and
    // the second set finds nobody to call.
    EXPECT_EQ (calls, (std::vector<std::string> { "self" }));
    // The key was set to true earlier in this test, so false here proves that the nested change
    // took effect.
    EXPECT_FALSE (settings.getBoolSettingFor (REC_OGG_FORMAT));
}

TEST_F (SettingsManagerTest, TheUserIsToldWhereAndWhySettingsAreNotSaved)
{
    const auto folder = expectedFile().getParentDirectory();
    const auto otherFile = home.getFolder().getChildFile (".config/Korvane Digital/Tonewick - Gemel.settings");

    struct Case
    {
        const char* name;
        // Gets the running store, but a case that deletes or restarts it makes that reference
        // invalid; those cases leave the parameter unnamed and fetch the store anew.
        std::function<void (SettingsManager&)> damage; // run on a fresh store
        std::vector<const char*> mentions;            // empty: nothing to tell
    };

    const Case cases[] = {
        { "a store that saves", [] (SettingsManager& s) { s.setBoolSetting (REC_OGG_FORMAT, true); }, {} },
        { "garbage in Settings.xml", [this] (SettingsManager&) { writeFile ("not xml at all"); restart(); },
          { "could not be read", "Settings.xml" } },
        { "a file where the folder was",
          [&] (SettingsManager& s)
          {
              // The store is already running with a good file here, so the obstacle is met by the
              // next save and not at the start.
              folder.deleteRecursively();
              folder.replaceWithText ("in the way");
              s.setBoolSetting (REC_OGG_FORMAT, true);
          },
          { "cannot be saved to", "Settings.xml" } },
        { "the standalone's file reported", [&] (SettingsManager& s) { s.reportUnwritableFile (otherFile, "read-only"); },
          { "cannot be saved to", "Tonewick - Gemel.settings", "read-only" } },
        { "a folder named Settings.xml",
          [this] (SettingsManager&)
          {
              // Deleted first, so that no running store holds the old state while its file is
              // swapped for a folder; restart() then meets the folder on reading.
              SettingsManager::deleteInstance();
              expectedFile().deleteFile();
              expectedFile().createDirectory();
              restart();
          },
          { "Settings.xml", "is a folder, not a file" } },
        { "a file where the folder should be, from the start",
          [&] (SettingsManager&)
          {
              SettingsManager::deleteInstance();
              folder.deleteRecursively();
              folder.replaceWithText ("in the way");
              restart();
          },
          { "cannot be saved to", "Settings.xml" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SettingsManager::deleteInstance();
        // The previous case may have left a folder or a plain file under this name; the two calls
        // together clear either.
        folder.deleteRecursively();
        folder.deleteFile();

        c.damage (*SettingsManager::getInstance());
        // Fetched again rather than kept from the line above, since the case may have replaced the
        // store.
        const auto problem = SettingsManager::getInstance()->describeSaveProblem();

        // Ties the two together: a case with no mentions must give no text, and a case with
        // mentions must give some.
        EXPECT_EQ (problem.isEmpty(), c.mentions.empty()) << problem;
        for (const auto* text : c.mentions)
            EXPECT_TRUE (problem.contains (text)) << problem;

        // Whatever is in the way, it is never said to be missing.
        EXPECT_FALSE (problem.contains ("does not exist")) << problem;
        SettingsManager::deleteInstance();
        folder.deleteRecursively();
        folder.deleteFile();
    }

    // Once a save succeeds again there is nothing left to tell.
    SettingsManager::deleteInstance();
    folder.deleteFile();
    auto& settings = *SettingsManager::getInstance();
    folder.deleteRecursively();
    folder.replaceWithText ("in the way");
    settings.setBoolSetting (REC_OGG_FORMAT, true);
    EXPECT_TRUE (settings.describeSaveProblem().isNotEmpty());
    folder.deleteFile();
    folder.createDirectory();
    // The value differs from the last one, but the save is what counts: once it succeeds, the
    // problem recorded by the failed save is dropped.
    settings.setBoolSetting (REC_OGG_FORMAT, false);
    EXPECT_TRUE (settings.describeSaveProblem().isEmpty()) << settings.describeSaveProblem();
}

TEST_F (SettingsManagerTest, AStoreWhoseFileCannotBeCreatedKeepsChangesForTheSession)
{
    const auto folder = expectedFile().getParentDirectory();
    // The parent has to exist before a plain file can be put in the settings folder's place.
    folder.getParentDirectory().createDirectory();
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    auto& settings = restart();
    settings.setBoolSetting (REC_OGG_FORMAT, true);
    // Contrast with a damaged file: nothing on disk needs protecting here, so the store accepts
    // changes, serves them from memory and tries to save again with the next one.
    EXPECT_TRUE (settings.getBoolSettingFor (REC_OGG_FORMAT));
    EXPECT_TRUE (settings.getLastSaveResult().failed());
    EXPECT_TRUE (settings.describeSaveProblem().contains (expectedFile().getFullPathName())) << settings.describeSaveProblem();

    // Saved as soon as the way is clear.
    ASSERT_TRUE (folder.deleteFile());
    ASSERT_TRUE (folder.createDirectory().wasOk());
    settings.setIntSetting (LAST_STORE_VERSION_CHECKED, 3);
    EXPECT_TRUE (restart().getBoolSettingFor (REC_OGG_FORMAT));
}

TEST_F (SettingsManagerTest, TheFirstSaveProblemOfASessionIsAnnouncedOnce)
{
    const auto folder = expectedFile().getParentDirectory();
    auto& settings = *SettingsManager::getInstance();
    settings.setBoolSetting (REC_OGG_FORMAT, true);
    EXPECT_TRUE (settings.takeSaveProblemToAnnounce().isEmpty());

    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
    settings.setBoolSetting (REC_OGG_FORMAT, false);

    // Taking the text also uses it up, so the second call below returns nothing although the
    // problem is still there.
    const auto announced = settings.takeSaveProblemToAnnounce();
    EXPECT_TRUE (announced.contains (expectedFile().getFullPathName())) << announced;
    EXPECT_TRUE (settings.takeSaveProblemToAnnounce().isEmpty());

    // Fails to save once more. The announcement is not renewed, while describeSaveProblem() goes
    // on reporting the current state.
    settings.setBoolSetting (REC_OGG_FORMAT, true);
    EXPECT_TRUE (settings.takeSaveProblemToAnnounce().isEmpty()) << "once per session";
    EXPECT_TRUE (settings.describeSaveProblem().isNotEmpty()) << "the settings page still says it";

    // A new session whose file is still unreachable is told again, at once.
    EXPECT_TRUE (restart().takeSaveProblemToAnnounce().contains (expectedFile().getFullPathName()));
}

TEST_F (SettingsManagerTest, APipeInPlaceOfTheFileIsNeverOpenedAndSaidToBeOne)
{
    expectedFile().getParentDirectory().createDirectory();
    ASSERT_EQ (::mkfifo (expectedFile().getFullPathName().toRawUTF8(), 0600), 0);

    // Opening a pipe for reading blocks until a writer appears, so the store is started on another
    // thread and given five seconds; a store that hangs then fails this test instead of stopping
    // the whole run.
    auto starting = std::async (std::launch::async, [] { return SettingsManager::getInstance()->describeSaveProblem(); });

    if (starting.wait_for (std::chrono::seconds (5)) != std::future_status::ready)
    {
        // A reader blocked on the pipe is let go by a writer that opens and closes it.
        const auto writer = ::open (expectedFile().getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        ::close (writer);
        // The other thread must be finished with the store before the test returns, because
        // TearDown() deletes it.
        starting.wait();
        FAIL() << "the store opened the pipe and waited for a writer";
    }

    const auto problem = starting.get();
    EXPECT_TRUE (problem.contains ("named pipe")) << problem;
    EXPECT_TRUE (problem.contains (expectedFile().getFullPathName())) << problem;
}
