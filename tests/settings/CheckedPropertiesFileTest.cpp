/*
 * Writes property files into a throwaway folder and reads them back, to compare
 * kx::CheckedPropertiesFile with juce::PropertiesFile on the same values. The first test fills a
 * set through one class, saves it, and reads the file through a newly built object, in both
 * directions. The second writes hand-made XML bytes, runs them past setAsideUnreadableSettingsFile
 * and then opens them, the order in which a refused file is gone before a properties object looks
 * for it. The tests share the size cap but no files, since each makes its own Folder.
 */
#include "KX_core/settings/CheckedPropertiesFile.h"
#include "KX_core/settings/SettingsFileGuard.h"
#include "bounded_xml/BoundedXml.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr size_t cap = 32u * 1024u * 1024u;

struct Folder
{
    Folder() { folder.createDirectory(); }
    ~Folder() { folder.deleteRecursively(); }

    juce::File file (const char* name) const { return folder.getChildFile (name); }

    // createTempFile only picks an unused name, so the constructor has to create the directory
    // before a file can go into it.
    juce::File folder = juce::File::createTempFile ("checked-properties");
};

// Gives depth opening tags, then as many closing ones: nested (2) is "<a><a></a></a>", and zero
// gives an empty string.
std::string nested (int depth)
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<a>";

    for (int i = 0; i < depth; ++i)
        text += "</a>";

    return text;
}

// The bytes reach the disk as they are, with no conversion, so a test can store text that is not
// valid UTF-8.
bool write (const juce::File& file, const std::string& text)
{
    return file.replaceWithData (text.data(), text.size());
}
} // namespace

// The application's own file reads back as it was written, and a file JUCE's PropertiesFile wrote
// reads as JUCE would read it: plain values, paths with markup characters, XML values.
TEST (CheckedPropertiesFile, ReadsAndWritesJucesForm)
{
    Folder folder;
    const auto file = folder.file ("a.settings");
    juce::PropertiesFile::Options options;

    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    // The bytes c3 a9 are one accented letter in UTF-8, which needs fromUTF8 because a plain
    // juce::String literal must be ASCII. The '&' and the angle brackets have to survive escaping
    // twice: inside the set-up's own XML, and again where that is stored as a value.
    setup.setAttribute ("audioOutputDeviceName", juce::String::fromUTF8 ("system \xc3\xa9 & <out>"));

    // Takes the base class PropertySet, so the same values go into both kinds of file.
    const auto fill = [&] (juce::PropertySet& set)
    {
        set.setValue ("audioSetup", &setup);
        set.setValue ("lastStateFile", juce::String::fromUTF8 ("/home/\xc3\xa9t\xc3\xa9/a&b <c>.state"));
        set.setValue ("shouldMuteInput", false);
        set.setValue ("filterState", "VC2!AAAA+/==");
    };

    const auto expectFilled = [&] (const juce::PropertySet& set)
    {
        const auto readSetup = juce::parseXML (set.getValue ("audioSetup")); // our own text, in the test
        // A failed ASSERT leaves only this lambda: it prevents the null dereference below, while
        // the test itself carries on.
        ASSERT_NE (readSetup, nullptr);
        EXPECT_TRUE (readSetup->isEquivalentTo (&setup, false));
        EXPECT_EQ (set.getValue ("lastStateFile"), juce::String::fromUTF8 ("/home/\xc3\xa9t\xc3\xa9/a&b <c>.state"));
        // The default is the opposite of the stored value, so a lost key fails here instead of
        // passing by chance.
        EXPECT_FALSE (set.getBoolValue ("shouldMuteInput", true));
        EXPECT_EQ (set.getValue ("filterState"), "VC2!AAAA+/==");
    };

    {
        kx::CheckedPropertiesFile ours (file, options, cap);
        fill (ours);
        ASSERT_TRUE (ours.saveIfNeeded());
        EXPECT_FALSE (ours.needsToBeSaved());
    }

    // New objects are built here, so the values must come from the disk and not from the memory of
    // the one that saved them.
    expectFilled (kx::CheckedPropertiesFile (file, options, cap));
    expectFilled (juce::PropertiesFile (file, options));

    const auto juces = folder.file ("juce.settings");
    {
        juce::PropertiesFile written (juces, options);
        fill (written);
        ASSERT_TRUE (written.saveIfNeeded());
    }

    kx::CheckedPropertiesFile read (juces, options, cap);
    EXPECT_TRUE (read.getReadProblem().isEmpty()) << read.getReadProblem();
    expectFilled (read);
}

// What a value holds is never handed to JUCE's parser (JUCE's PropertiesFile parses every value
// when it saves): a value that is XML too deep to read stays text. Refused files are not read.
TEST (CheckedPropertiesFile, NoValueEverReachesJucesParser)
{
    Folder folder;
    juce::PropertiesFile::Options options;

    // The tags are escaped, so the file itself is only two elements deep and passes the guard;
    // unescaping the attribute yields the 3,000 levels of nested (3000).
    std::string escaped;
    for (int i = 0; i < 3000; ++i)
        escaped += "&lt;a&gt;";
    for (int i = 0; i < 3000; ++i)
        escaped += "&lt;/a&gt;";
    const auto deepInValue = "<PROPERTIES><VALUE name=\"audioSetup\" val=\"" + escaped + "\"/></PROPERTIES>";

    std::string overlong = "<PROPERTIES><VALUE name=\"audioSetup\"><DEVICESETUP>";
    // c0 bc is an overlong two-byte form of '<', which UTF-8 forbids; a lenient decoder would see
    // 100,000 opening tags here. The literal is split because the 'b' would otherwise be read as
    // another digit of the hex escape.
    for (int i = 0; i < 100000; ++i)
        overlong += "\xc0\xbc" "b>";
    overlong += "</DEVICESETUP></VALUE></PROPERTIES>" + std::string (100000, ' ');

    {
        const auto file = folder.file ("deep.settings");
        ASSERT_TRUE (write (file, deepInValue));
        ASSERT_TRUE (kx::setAsideUnreadableSettingsFile (file, cap).wasOk());

        kx::CheckedPropertiesFile properties (file, options, cap);
        const auto deep = properties.getValue ("audioSetup");
        EXPECT_EQ (deep.toStdString(), nested (3000));

        // The device set-up is read as the application reads it: refused.
        kx::xml::Verdict verdict;
        EXPECT_EQ (kx::xml::parse (deep, kx::xml::Limits {}, verdict), nullptr);
        EXPECT_EQ (verdict.problem, kx::xml::Problem::tooDeep);

        // Changing another key makes the save write the whole set again, the deep value included,
        // which must then read back unchanged.
        properties.setValue ("shouldMuteInput", true);
        ASSERT_TRUE (properties.saveIfNeeded());
        EXPECT_EQ (kx::CheckedPropertiesFile (file, options, cap).getValue ("audioSetup"), deep);
    }

    {
        const auto file = folder.file ("overlong.settings");
        ASSERT_TRUE (write (file, overlong));
        const auto guarded = kx::setAsideUnreadableSettingsFile (file, cap);
        EXPECT_TRUE (guarded.getErrorMessage().contains ("not UTF-8")) << guarded.getErrorMessage();
        EXPECT_FALSE (file.exists());

        // Even were it not set aside, it is not read.
        ASSERT_TRUE (write (file, overlong));
        kx::CheckedPropertiesFile properties (file, options, cap);
        // A refused file gives an empty set, as a new one would; the read problem is what tells
        // the two apart.
        EXPECT_TRUE (properties.getAllProperties().getAllKeys().isEmpty());
        EXPECT_TRUE (properties.getReadProblem().contains ("not UTF-8")) << properties.getReadProblem();
    }
}
