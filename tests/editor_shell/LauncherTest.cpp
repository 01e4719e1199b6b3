#include "KX_core/editor/ExternalLauncher.h"

#include <gtest/gtest.h>

#include <unistd.h>

using kx::ExternalLauncher;

TEST (ExternalLauncher, WebAddressesMustBeWellFormedHttp)
{
    for (auto* good : { "https://example.com/products?utm_id=TonewickGemel", "http://example.com" })
        EXPECT_TRUE (ExternalLauncher::isWellFormedWebAddress (good)) << good;

    for (auto* bad : { "", "file:///etc/passwd", "javascript:alert(1)", "https://", "https://exa mple.com",
                       "https://example.com/\n--x", "-https://example.com", "https://user@evil.com", "?utm_source=App" })
        EXPECT_FALSE (ExternalLauncher::isWellFormedWebAddress (bad)) << bad;
}

TEST (ExternalLauncher, OnlyExistingFoldersAreOpenedAndAlwaysAsOneArgument)
{
    juce::TemporaryFile temp;
    const auto folder = temp.getFile().getSiblingFile ("launcher folder; rm -rf ~");
    ASSERT_TRUE (folder.createDirectory());

    juce::StringArray seen;
    ExternalLauncher launcher;
    launcher.starter = [&seen] (const juce::StringArray& args) { seen = args; return true; };

    EXPECT_TRUE (launcher.openDirectory (folder.getFullPathName()));
    ASSERT_EQ (seen.size(), 2);
    EXPECT_EQ (seen[0], "xdg-open");
    EXPECT_EQ (seen[1], folder.getFullPathName());

    seen.clear();
    EXPECT_FALSE (launcher.openDirectory (folder.getChildFile ("missing").getFullPathName()));
    EXPECT_FALSE (launcher.openDirectory ("relative/folder"));
    EXPECT_FALSE (launcher.openDirectory (""));
    EXPECT_FALSE (launcher.openDirectory (temp.getFile().getFullPathName() + "\nx"));
    EXPECT_FALSE (launcher.openWebAddress ("ftp://example.com"));
    EXPECT_FALSE (launcher.openFile (folder.getChildFile ("manual.pdf")));
    EXPECT_TRUE (seen.isEmpty());
    folder.deleteRecursively();
}

namespace
{
/** The children of this process that have exited and wait to be reaped. */
int countZombieChildren()
{
    int zombies = 0;
    const auto self = juce::String ((int) getpid());

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // "pid (name) state ppid ...": the name may hold spaces, so read after its closing bracket.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        if (fields.size() > 2 && fields[0] == "Z" && fields[1] == self)
            ++zombies;
    }
    return zombies;
}
} // namespace

TEST (ExternalLauncher, DetachedProgramsLeaveNoChildToReapAndMissingOnesReportFailure)
{
    const auto zombiesBefore = countZombieChildren();

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (ExternalLauncher::startDetached ({ "sh", "-c", "exit 0" }));
    EXPECT_FALSE (ExternalLauncher::startDetached ({ "no-such-program-for-the-launcher-test" }));
    EXPECT_FALSE (ExternalLauncher::startDetached ({}));

    juce::Thread::sleep (200); // the programs have long ended by now
    EXPECT_EQ (countZombieChildren(), zombiesBefore);
}
