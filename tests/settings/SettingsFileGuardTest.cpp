#include "KX_core/settings/SettingsFileGuard.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

namespace
{
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<VALUE>", depth) + juce::String::repeatedString ("</VALUE>", depth);
}

juce::String manyNames (int count)
{
    juce::MemoryOutputStream text;

    for (int i = 0; i < count; ++i)
        text << "<n" << i << "/>";

    return text.toString();
}

struct GuardCase
{
    const char* what;
    juce::MemoryBlock bytes;
    bool setAside;
    const char* reason;
};

juce::MemoryBlock bytesOf (const juce::String& text)
{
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
    options.folderName = juce::File::createTempFile ("settings-guard").getFullPathName();
    const auto file = options.getDefaultFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    juce::MemoryBlock saved;
    {
        juce::PropertiesFile properties (options);
        properties.setValue ("shouldMuteInput", false);
        ASSERT_TRUE (properties.saveIfNeeded());
        file.loadFileAsData (saved);
    }

    const GuardCase cases[] = {
        { "a file the application wrote", saved, false, "" },
        { "not XML (the properties file's binary form, or garbage)", juce::MemoryBlock ("\x00\x01\x02 binary", 10), false, "" },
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
        kx::refusedSettingsFileFor (file).deleteFile();
        file.replaceWithData (c.bytes.getData(), c.bytes.getSize());

        const auto result = kx::setAsideUnreadableSettingsFile (file, 64 * 1024);
        EXPECT_EQ (result.failed(), c.setAside);
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();

        juce::MemoryBlock kept;
        (c.setAside ? kx::refusedSettingsFileFor (file) : file).loadFileAsData (kept);
        EXPECT_EQ (kept, c.bytes);
        EXPECT_EQ (file.existsAsFile(), ! c.setAside);

        // What the application opens next is safe to parse; a fresh file starts from defaults.
        juce::PropertiesFile properties (options);
        EXPECT_EQ (properties.getBoolValue ("shouldMuteInput", true), c.bytes == saved ? false : true);
    }

    EXPECT_TRUE (kx::setAsideUnreadableSettingsFile (file.getSiblingFile ("missing.settings"), 2048).wasOk());
    file.getParentDirectory().deleteRecursively();
}
