#include "KX_core/editor/ChildDescriptors.h"
#include "KX_core/editor/ExternalLauncher.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>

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

TEST (ExternalLauncher, WhatCannotBeOpenedIsReportedByName)
{
    juce::TemporaryFile temp;
    const auto folder = temp.getFile().getSiblingFile ("launcher report folder");
    ASSERT_TRUE (folder.createDirectory());
    const auto manual = folder.getChildFile ("manual.html");

    struct Case { const char* what; std::function<bool (ExternalLauncher&)> open; juce::String target; bool starterAnswers; bool expectReport; };
    const Case cases[] = {
        { "a missing file", [&] (ExternalLauncher& l) { return l.openFile (manual); }, manual.getFullPathName(), true, true },
        { "a missing folder", [&] (ExternalLauncher& l) { return l.openDirectory (folder.getChildFile ("gone").getFullPathName()); },
          folder.getChildFile ("gone").getFullPathName(), true, true },
        { "a malformed address", [] (ExternalLauncher& l) { return l.openWebAddress ("www.example.com"); }, "www.example.com", true, true },
        { "an opener that cannot start", [&] (ExternalLauncher& l) { return l.openDirectory (folder.getFullPathName()); },
          folder.getFullPathName(), false, true },
        { "a folder that opens", [&] (ExternalLauncher& l) { return l.openDirectory (folder.getFullPathName()); },
          folder.getFullPathName(), true, false },
    };

    for (const auto& c : cases)
    {
        ExternalLauncher launcher;
        launcher.starter = [&c] (const juce::StringArray&) { return c.starterAnswers; };
        juce::StringArray reported;
        launcher.onFailure = [&reported] (const juce::String& target) { reported.add (target); };

        EXPECT_EQ (c.open (launcher), ! c.expectReport) << c.what;
        EXPECT_EQ (reported, c.expectReport ? juce::StringArray (c.target) : juce::StringArray()) << c.what;
    }

    folder.deleteRecursively();
}

TEST (ExternalLauncher, AnOpenerThatEndsWithAnErrorIsReportedOnTheMessageThreadAndReaped)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto zombiesBefore = countZombieChildren();

    struct Case { const char* what; juce::StringArray arguments; bool started; bool reported; };
    const Case cases[] = {
        { "ends well", { "sh", "-c", "exit 0" }, true, false },
        { "ends with an error (no program for the file)", { "sh", "-c", "exit 3" }, true, true },
        { "killed", { "sh", "-c", "kill -9 $$" }, true, true },
        { "not found", { "no-such-opener-for-the-launcher-test" }, false, false },
    };

    for (const auto& c : cases)
    {
        bool reported = false, onMessageThread = false;
        const auto started = ExternalLauncher::startWatched (c.arguments, [&] {
            reported = true;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        });
        EXPECT_EQ (started, c.started) << c.what;

        for (int i = 0; i < 40 && reported != c.reported; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (25);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        EXPECT_EQ (reported, c.reported) << c.what;
        if (reported)
            EXPECT_TRUE (onMessageThread) << c.what;
    }

    EXPECT_EQ (countZombieChildren(), zombiesBefore);
}

namespace
{
int countThreads()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}

/** Puts a folder first on PATH for the life of the object. */
struct ScopedPathPrefix
{
    explicit ScopedPathPrefix (const juce::File& folder) : saved (getenv ("PATH"))
    {
        setenv ("PATH", (folder.getFullPathName() + ":" + saved).toRawUTF8(), 1);
    }
    ~ScopedPathPrefix() { setenv ("PATH", saved.toRawUTF8(), 1); }
    juce::String saved;
};
} // namespace

TEST (ExternalLauncher, AnOpenerThatOutlivesTheLaunchLeavesNoThreadBehindAndRuns)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::TemporaryFile temp;
    const auto bin = temp.getFile().getSiblingFile ("launcher fake opener " + juce::String ((int) getpid()));
    ASSERT_TRUE (bin.createDirectory());
    const auto opened = bin.getChildFile ("opened.txt");

    // Stays like a browser in the foreground, after saying what it was asked to open.
    const auto opener = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.getFullPathName() + "'\nexec sleep 2\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    const ScopedPathPrefix path (bin);

    // The message loop's own threads are running before counting.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    const auto threadsBefore = countThreads();
    const auto zombiesBefore = countZombieChildren();

    ExternalLauncher launcher;
    bool reported = false;
    launcher.onFailure = [&reported] (const juce::String&) { reported = true; };
    ASSERT_TRUE (launcher.openDirectory (bin.getFullPathName()));

    EXPECT_EQ (countThreads(), threadsBefore) << "a thread waits for the opener inside the library";
    // The shell makes the file before printf writes into it: wait for the words, not the file.
    for (int i = 0; i < 100 && opened.loadFileAsString() != bin.getFullPathName(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (opened.loadFileAsString(), bin.getFullPathName()) << "the opener did not run with its one argument";
    EXPECT_EQ (countZombieChildren(), zombiesBefore);
    EXPECT_EQ (countThreads(), threadsBefore);

    // Its end, well after the launch, is no error and leaves no exited child.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2500);
    EXPECT_FALSE (reported);
    EXPECT_EQ (countZombieChildren(), zombiesBefore);
    bin.deleteRecursively();
}

namespace
{
/** What each descriptor of a process refers to ("/path", "socket:[123]", "pipe:[45]"), by number. */
std::map<int, juce::String> descriptorsOf (int pid)
{
    std::map<int, juce::String> found;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (pid) + "/fd"), false, "*",
                                                            juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
    {
        char target[4096] = {};
        const auto length = readlink (entry.getFile().getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
        if (length > 0)
            found[entry.getFile().getFileName().getIntValue()] = juce::String::fromUTF8 (target, (int) length);
    }
    return found;
}

juce::String describe (const std::map<int, juce::String>& descriptors)
{
    juce::StringArray lines;
    for (const auto& [fd, target] : descriptors)
        lines.add (juce::String (fd) + " -> " + target);
    return lines.joinIntoString ("\n");
}
} // namespace

// The watcher that waits for an opener which stays (a browser in the foreground) is a fork that
// never executes anything: whatever the application or its host has open, with close-on-exec or
// without, must not live on in it or in the opener, or a listening socket and an open take would
// outlast the application.
TEST (ExternalLauncher, TheWatcherAndTheOpenerHoldNothingTheApplicationHadOpen)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::TemporaryFile temp;
    const auto bin = temp.getFile().getSiblingFile ("launcher descriptors " + juce::String ((int) getpid()));
    ASSERT_TRUE (bin.createDirectory());
    const auto pids = bin.getChildFile ("pids.txt");

    // Says who started it (the watcher) and who it is, then stays.
    const auto opener = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\necho \"$PPID $$\" > '" + pids.getFullPathName() + ".tmp'\nmv '"
                                             + pids.getFullPathName() + ".tmp' '" + pids.getFullPathName() + "'\nexec sleep 3\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    const ScopedPathPrefix path (bin);

    // What an application and its host hold: a take being written (one opened without
    // close-on-exec, as a host's own files may be), and a listening socket.
    const auto take = bin.getChildFile ("TmpRec.wav");
    ASSERT_TRUE (take.replaceWithText ("RIFF"));
    const int inheritable = open (take.getFullPathName().toRawUTF8(), O_RDWR);
    const int closeOnExec = open (take.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);
    const int listening = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE (inheritable, 0);
    ASSERT_GE (closeOnExec, 0);
    ASSERT_GE (listening, 0);
    const sa_family_t family = AF_UNIX; // a name of the kernel's choosing
    ASSERT_EQ (bind (listening, reinterpret_cast<const sockaddr*> (&family), sizeof (family)), 0);
    ASSERT_EQ (listen (listening, 1), 0);
    const auto ours = descriptorsOf (getpid());

    ExternalLauncher launcher;
    ASSERT_TRUE (launcher.openDirectory (bin.getFullPathName()));

    for (int i = 0; i < 100 && ! pids.existsAsFile(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    const auto ids = juce::StringArray::fromTokens (pids.loadFileAsString(), " \n", "");
    ASSERT_GE (ids.size(), 2) << "the opener did not start";
    const auto watcher = ids[0].getIntValue(), program = ids[1].getIntValue();
    ASSERT_NE (watcher, (int) getpid());

    const auto inWatcher = descriptorsOf (watcher);

    // The opener's own start (sleep reading the locale's files) opens and closes files of its own,
    // while what it inherited stays: it is looked at again until only what stays is left.
    const auto holdsMoreThanItsStandardThree = [] (const std::map<int, juce::String>& held)
    { return std::any_of (held.begin(), held.end(), [] (const auto& entry) { return entry.first > STDERR_FILENO; }); };
    auto inProgram = descriptorsOf (program);
    for (int i = 0; i < 50 && holdsMoreThanItsStandardThree (inProgram); ++i)
    {
        juce::Thread::sleep (20);
        inProgram = descriptorsOf (program);
    }
    ASSERT_FALSE (inWatcher.empty()) << "the watcher " << watcher << " is gone";

    for (const auto& [what, held] : { std::pair { "watcher", inWatcher }, std::pair { "opener", inProgram } })
    {
        for (const auto& [fd, target] : held)
        {
            if (fd <= STDERR_FILENO)
                continue;

            // The watcher's one own descriptor is the pipe its report goes through.
            const auto allowed = juce::String (what) == "watcher" && target.startsWith ("pipe:");
            EXPECT_TRUE (allowed) << "the " << what << " holds " << fd << " -> " << target << "\nall:\n" << describe (held);

            for (const auto& [ourFd, ourTarget] : ours)
                EXPECT_FALSE (ourFd > STDERR_FILENO && ourTarget == target && ! ourTarget.startsWith ("pipe:"))
                    << "the " << what << " holds our " << ourTarget;
        }
    }

    EXPECT_LE (std::count_if (inWatcher.begin(), inWatcher.end(), [] (const auto& d) { return d.first > STDERR_FILENO; }), 1);

    close (inheritable);
    close (closeOnExec);
    close (listening);
    // The opener ends in its own time; its report arrives through the message loop.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3200);
    bin.deleteRecursively();
}

// Both ways of closing what a forked child inherited: close_range, and the process's own list
// that kernels before 5.9 leave as the only way. Each runs in a child of its own, which holds
// descriptors scattered up to a high number, a gap of closed ones among them, and keeps two.
TEST (ChildDescriptors, EveryDescriptorButTheKeptOnesIsClosedEitherWay)
{
    struct Way
    {
        const char* what;
        void (*close) (int first, int second);
    };
    const Way ways[] {
        { "close_range", [] (int first, int second) { kx::closeDescriptorsExcept ({ second, first }); } },
        { "the process's list", [] (int first, int second) {
             const int kept[] { std::min (first, second), std::max (first, second) };
             kx::closeListedDescriptorsExcept (kept, 2);
         } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.what);
        const pid_t child = fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            // Exit codes: 0 when only the two kept (and 0-2) are left open, 10 + n for the first
            // descriptor found wrongly open or closed.
            int opened[40];
            for (auto& fd : opened)
                fd = open ("/dev/null", O_RDONLY);
            const int high = dup2 (opened[0], 700);
            close (opened[5]);
            const int first = opened[20], second = high;

            way.close (first, second);

            for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd)
            {
                const bool open = fcntl (fd, F_GETFD) != -1;
                if (open != (fd == first || fd == second))
                    _exit (10 + (fd % 200));
            }
            _exit (0);
        }

        int status = 0;
        ASSERT_EQ (waitpid (child, &status, 0), child);
        ASSERT_TRUE (WIFEXITED (status));
        EXPECT_EQ (WEXITSTATUS (status), 0) << "descriptor " << WEXITSTATUS (status) - 10 << " (mod 200) is left wrong";
    }
}
