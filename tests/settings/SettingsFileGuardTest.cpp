/*
 * Runs settings files in many encodings and states of damage through
 * kx::setAsideUnreadableSettingsFile, then opens whatever is left in their place with
 * kx::CheckedPropertiesFile. A table drives the first test: each row's bytes are written to the
 * same path, the guard's result, message and files are compared with the row, and one stored value
 * shows whether the user's settings got through. The second test puts a folder and a named pipe at
 * the path and runs the guard on another thread, so that a blocked open becomes a failure and not
 * a hang.
 */
#include "KX_core/settings/CheckedPropertiesFile.h"
#include "KX_core/settings/SettingsFileGuard.h"
#include "common/XmlTestTexts.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<VALUE>", depth) + juce::String::repeatedString ("</VALUE>", depth);
}

// Gives count sibling elements with different names, "<n0/><n1/><n2/>" for 3. They lie side by
// side, so the number of names grows while the depth does not.
juce::String manyNames (int count)
{
    juce::MemoryOutputStream text;

    for (int i = 0; i < count; ++i)
        text << "<n" << i << "/>";

    return text.toString();
}

// One row of the table: the bytes on disk, whether the guard must refuse them, and a piece of the
// message it must then give.
struct GuardCase
{
    const char* what;
    juce::MemoryBlock bytes;
    bool setAside;
    const char* reason;
};

juce::MemoryBlock bytesOf (const juce::String& text)
{
    // The byte count leaves out the terminating zero, so none ends up in the file.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}
} // namespace

// The application's settings file is checked before JUCE's properties file parses it; what is
// refused is kept, unparsed and never written over, beside a fresh start.
TEST (SettingsFileGuard, RefusedFilesAreSetAsideAndEverythingElseIsLeftToThePropertiesFile)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Guarded";
    options.filenameSuffix = ".settings";
    // An absolute folderName takes the place of the user's settings directory, because
    // getChildFile returns an absolute path as it stands. The test therefore stays in the
    // temporary folder, away from real settings.
    options.folderName = juce::File::createTempFile ("settings-guard").getFullPathName();
    const auto file = options.getDefaultFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    juce::MemoryBlock saved;
    {
        juce::PropertiesFile properties (options);
        // Stored as false because the check at the end of each row asks with a default of true:
        // only a value really read from the file can give false.
        properties.setValue ("shouldMuteInput", false);
        ASSERT_TRUE (properties.saveIfNeeded());
        file.loadFileAsData (saved);
    }

    // The saved file as a text editor may save it again: every encoding is read or set aside.
    const auto savedText = juce::String::fromUTF8 (static_cast<const char*> (saved.getData()), (int) saved.getSize());
    // unitBytes is 2 for UTF-16 and 4 for UTF-32; withMark puts the byte order mark in front.
    const auto encoded = [&savedText] (int unitBytes, bool bigEndian, bool withMark)
    {
        return test_support::wideText (savedText, unitBytes, bigEndian, withMark);
    };
    // Puts bytes before the saved file and swaps the 15 letters of the key for others. It works on
    // a std::string, so the result may be invalid UTF-8, such as the lone e9 of the Latin-1 row.
    const auto withBytes = [&saved] (const std::string& before, const std::string& after)
    {
        auto text = std::string (static_cast<const char*> (saved.getData()), saved.getSize());
        text = before + text.replace (text.find ("shouldMuteInput"), 15, after);
        return juce::MemoryBlock (text.data(), text.size());
    };

    // Sizes and counts are chosen to pass one limit clearly: 2,000 levels against 64, or 5,000
    // element names plus the root's against 4,096. In the row damaged early, the unquoted
    // attribute comes before the deep part, so the damage must be what is reported. The binary row
    // gives its length, 10, because its first byte is zero and would end a C string. An empty or
    // blank file is accepted, since it holds nothing to keep.
    const GuardCase cases[] = {
        { "a file the application wrote", saved, false, "" },
        { "the same in UTF-8 with its mark", withBytes ("\xef\xbb\xbf", "shouldMuteInput"), false, "" },
        { "UTF-16, little-endian, with its mark", encoded (2, false, true), false, "" },
        { "UTF-16, big-endian, with its mark", encoded (2, true, true), false, "" },
        { "UTF-16, little-endian, no mark", encoded (2, false, false), false, "" },
        { "UTF-16, big-endian, no mark", encoded (2, true, false), false, "" },
        { "UTF-32, little-endian, with its mark", encoded (4, false, true), false, "" },
        { "UTF-32, big-endian, with its mark", encoded (4, true, true), false, "" },
        { "UTF-32, little-endian, no mark", encoded (4, false, false), false, "" },
        { "UTF-32, big-endian, no mark", encoded (4, true, false), false, "" },
        { "a Latin-1 byte in it", withBytes ("", "shouldMuteInput\xe9"), true, "not UTF-8 at byte" },
        { "not XML (the properties file's binary form, or garbage)", juce::MemoryBlock ("\x00\x01\x02 binary", 10), true,
          "not a settings file (not XML" },
        { "XML of another kind", bytesOf ("<TonewickState uiWidth=\"900\"/>"), true, "its document is <TonewickState>" },
        { "nothing", juce::MemoryBlock(), false, "" },
        { "blanks only", bytesOf ("   \n"), false, "" },
        { "2,000 levels", bytesOf ("<PROPERTIES>" + nested (2000) + "</PROPERTIES>"), true, "nested deeper than 64 levels" },
        { "damaged early, deep after it", bytesOf ("<PROPERTIES><VALUE name=x/>" + nested (2000) + "</PROPERTIES>"), true, "damaged XML" },
        { "too large", bytesOf ("<PROPERTIES a=\"" + juce::String::repeatedString ("x", 100000) + "\"/>"), true, "too large" },
        { "a document type", bytesOf ("<!DOCTYPE PROPERTIES SYSTEM \"/etc/passwd\"><PROPERTIES/>"), true, "document type" },
        { "an '&' that ends the document early, deeper nesting after it",
          bytesOf ("<PROPERTIES>&</PROPERTIES>;" + nested (100) + "</PROPERTIES>"), true, "an '&' that begins no entity" },
        { "the same in a value", bytesOf ("<PROPERTIES a=\"&\"/>;\">" + nested (100) + "</PROPERTIES>"), true, "an '&' that begins no entity" },
        { "an entity no settings file has", bytesOf ("<PROPERTIES><VALUE name=\"a\" val=\"&e;\"/></PROPERTIES>"), true,
          "an unknown entity \"&e;\"" },
        { "a name for every element", bytesOf ("<PROPERTIES>" + manyNames (5000) + "</PROPERTIES>"), true, "more than 4096 different names" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every row uses the same two paths, so a refused copy left by the row before could pass
        // for this row's result.
        kx::refusedSettingsFileFor (file).deleteFile();
        file.deleteFile();

        if (c.bytes.isEmpty())
            ASSERT_TRUE (file.create().wasOk()); // replaceWithData would delete the file
        else
            ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        const size_t cap = 64 * 1024;
        const auto result = kx::setAsideUnreadableSettingsFile (file, cap);
        EXPECT_EQ (result.failed(), c.setAside);
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();

        // The message says where the refused file went.
        if (c.setAside)
            EXPECT_TRUE (result.getErrorMessage().contains (kx::refusedSettingsFileFor (file).getFileName())
                         && result.getErrorMessage().contains (file.getParentDirectory().getFullPathName()))
                << result.getErrorMessage();

        // A file over the cap keeps no more than the cap: it is nothing the application wrote,
        // and a whole copy would keep its size on the disk.
        auto expected = c.bytes;
        if (c.setAside && expected.getSize() > cap)
        {
            // The row that is too large holds 100,018 bytes, of which the first 65,536 must remain
            // in the refused file.
            expected.setSize (cap);
            EXPECT_TRUE (result.getErrorMessage().contains ("first 64 KB")) << result.getErrorMessage();
        }

        juce::MemoryBlock kept;
        (c.setAside ? kx::refusedSettingsFileFor (file) : file).loadFileAsData (kept);
        // Compared byte for byte: an accepted file must not be converted or rewritten by the
        // guard, whatever its encoding, and a refused one must be kept as it was found.
        EXPECT_EQ (kept, expected);
        EXPECT_EQ (file.existsAsFile(), ! c.setAside);

        // What the application opens next is read; a fresh file starts from defaults.
        kx::CheckedPropertiesFile properties (file, options, cap);
        // Among the accepted rows, the size separates copies of the saved file from the empty one
        // and the blank one of 4 bytes. Only the copies hold the stored false; for the others, and
        // after a refusal, the default of true must come back.
        const auto holdsTheUsersValue = ! c.setAside && c.bytes.getSize() > 100;
        EXPECT_EQ (properties.getBoolValue ("shouldMuteInput", true), ! holdsTheUsersValue);
    }

    // A file that does not exist is no failure, as on a first start.
    EXPECT_TRUE (kx::setAsideUnreadableSettingsFile (file.getSiblingFile ("missing.settings"), 2048).wasOk());
    file.getParentDirectory().deleteRecursively();
}

// A folder or a pipe where the file should be is neither opened (a pipe would block the start)
// nor moved: the user is told what it is and that nothing will be saved.
TEST (SettingsFileGuard, SomethingOtherThanAFileInItsPlaceIsSaidAsSuchAndLeftAlone)
{
    const auto folder = juce::File::createTempFile ("settings-guard-kinds");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto asFolder = folder.getChildFile ("folder.settings"), asPipe = folder.getChildFile ("pipe.settings");
    ASSERT_TRUE (asFolder.createDirectory().wasOk());
    ASSERT_EQ (::mkfifo (asPipe.getFullPathName().toRawUTF8(), 0600), 0);

    const struct
    {
        juce::File file;
        const char* kind;
    } cases[] = { { asFolder, "a folder" }, { asPipe, "a named pipe" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        // The lambda may hold c by reference because each pass waits for the thread, by get or by
        // wait, before the loop moves on.
        auto guarding = std::async (std::launch::async, [&c] { return kx::setAsideUnreadableSettingsFile (c.file, 2048); });

        if (guarding.wait_for (std::chrono::seconds (5)) != std::future_status::ready)
        {
            // A reader blocked on the pipe is let go by a writer that opens and closes it.
            ::close (::open (c.file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));
            // Opening for writing with O_NONBLOCK succeeds only while a reader has the pipe open
            // or is waiting to, and otherwise fails at once, so this thread cannot get stuck in
            // its turn. Once the reader is released the wait can end; without that, even the
            // future's destructor would block, as it waits for the async call.
            guarding.wait();
            ADD_FAILURE() << "the pipe was opened";
            continue;
        }

        const auto result = guarding.get();
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.kind)) << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains (c.file.getFileName())) << result.getErrorMessage();
        EXPECT_TRUE (c.file.exists());
        // Together with the check above, this shows that nothing was moved: the entry is still
        // there and no refused copy stands beside it.
        EXPECT_FALSE (kx::refusedSettingsFileFor (c.file).exists());
    }

    folder.deleteRecursively();
}
