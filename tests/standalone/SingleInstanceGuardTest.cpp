#include <gtest/gtest.h>

#include "KX_core/standalone/SingleInstanceGuard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using kx::SingleInstanceGuard;

namespace
{
juce::String uniqueName (const char* what)
{
    return "tonewick-guard-test-" + juce::String (what) + "-" + juce::String (juce::Time::getHighResolutionTicks());
}

/** A folder of mode 0700 of the test's own, removed at the end. */
struct PrivateFolder
{
    PrivateFolder()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("guard-test-" + juce::String ((int) getpid()) + "-" + juce::String (juce::Random().nextInt()));
        folder.createDirectory();
        chmod (folder.getFullPathName().toRawUTF8(), 0700);
    }
    ~PrivateFolder() { folder.deleteRecursively(); }
    juce::File folder;
};

/** A later start's knock, from a thread of its own as from a process of its own, while the
    message loop, where the first answers, runs. */
bool knockWhileTheMessageLoopRuns (const SingleInstanceGuard& later)
{
    auto answer = std::async (std::launch::async, [&later] { return later.askFirstInstanceToShow(); });

    while (answer.wait_for (std::chrono::milliseconds (0)) != std::future_status::ready)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return answer.get();
}

int listenAt (const juce::String& path, int backlog)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, path.toRawUTF8(), sizeof (address.sun_path) - 1);
    const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (fd < 0 || bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0 || listen (fd, backlog) != 0)
        return -1;
    return fd;
}

/** Connections that fill a listener's queue, so the next connect would wait. */
std::vector<int> fillQueue (const juce::String& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, path.toRawUTF8(), sizeof (address.sun_path) - 1);
    std::vector<int> queued;

    for (int i = 0; i < 64; ++i)
    {
        const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
        {
            close (fd);
            break;
        }
        queued.push_back (fd);
    }
    return queued;
}
} // namespace

TEST (SingleInstanceGuard, ALaterStartKnocksAndTheFirstHearsItUntilItEnds)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PrivateFolder runtime;
    const auto name = uniqueName ("knock");

    auto first = std::make_unique<SingleInstanceGuard> (name, runtime.folder);
    ASSERT_TRUE (first->isFirstInstance());
    int starts = 0;
    first->onAnotherStart = [&starts] { ++starts; };

    {
        SingleInstanceGuard later (name, runtime.folder);
        EXPECT_FALSE (later.isFirstInstance());
        EXPECT_TRUE (knockWhileTheMessageLoopRuns (later));
    }

    for (int i = 0; i < 40 && starts == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (25);
    EXPECT_EQ (starts, 1);

    // Another name (another settings folder or display) is another application.
    SingleInstanceGuard elsewhere (uniqueName ("elsewhere"), runtime.folder);
    EXPECT_TRUE (elsewhere.isFirstInstance());

    // The name is free again as soon as the first ends: nothing stale is left behind.
    first = nullptr;
    SingleInstanceGuard next (name, runtime.folder);
    EXPECT_TRUE (next.isFirstInstance());
}

TEST (SingleInstanceGuard, NamesDependOnTheSettingsFolderAndTheDisplay)
{
    const juce::File home ("/home/player/.config/Korvane Digital/Tonewick - Gemel");
    const auto name = SingleInstanceGuard::makeName ("Tonewick - Gemel", home, ":0");

    EXPECT_TRUE (name.startsWith ("tonewick-gemel-")) << name;
    EXPECT_LT (name.length(), 60) << "fits a socket address with its folder";
    EXPECT_EQ (name, SingleInstanceGuard::makeName ("Tonewick - Gemel", home, ":0"));
    EXPECT_NE (name, SingleInstanceGuard::makeName ("Tonewick - Gemel", home, ":1"));
    EXPECT_NE (name, SingleInstanceGuard::makeName ("Tonewick - Gemel", juce::File ("/home/other/.config/x"), ":0"));
}

// One instance is allowed per display: two X sessions of one user (or one forwarded) each run
// their own, and the name says whose it is.
TEST (SingleInstanceGuard, EachDisplayHasItsOwnInstanceAndTheNameCarriesTheUser)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PrivateFolder runtime;
    const auto application = uniqueName ("displays");
    const juce::File settingsFolder ("/home/player/.config/Korvane Digital/Tonewick - Gemel");

    SingleInstanceGuard onFirstDisplay (SingleInstanceGuard::makeName (application, settingsFolder, ":0"), runtime.folder);
    SingleInstanceGuard onSecondDisplay (SingleInstanceGuard::makeName (application, settingsFolder, "localhost:10.0"), runtime.folder);
    EXPECT_TRUE (onFirstDisplay.isFirstInstance());
    EXPECT_TRUE (onSecondDisplay.isFirstInstance());

    SingleInstanceGuard againOnFirst (SingleInstanceGuard::makeName (application, settingsFolder, ":0"), runtime.folder);
    EXPECT_FALSE (againOnFirst.isFirstInstance());
    EXPECT_TRUE (knockWhileTheMessageLoopRuns (againOnFirst));

    const auto name = SingleInstanceGuard::makeName ("Tonewick - Gemel", settingsFolder, ":0");
    EXPECT_TRUE (name.contains ("-u" + juce::String ((int) getuid()) + "-")) << name;
}

// Whatever holds the name, a later start is never kept waiting: a first instance that hangs, a
// listener that never accepts or never answers, or nobody listening (the first just starting or
// ending) lets it go on, in time.
TEST (SingleInstanceGuard, AKnockThatIsNotAnsweredLetsTheStartGoOnInTime)
{
    enum class Holder { neverAccepts, acceptsButNeverAnswers, listensButIsNeverRun, nobodyListens };
    const std::pair<Holder, const char*> cases[] = {
        { Holder::neverAccepts, "a listener whose queue is full and that never accepts" },
        { Holder::acceptsButNeverAnswers, "a listener that accepts and never answers" },
        { Holder::listensButIsNeverRun, "a listener that never looks at its queue" },
        { Holder::nobodyListens, "the lock held with nobody listening" },
    };

    for (const auto& [holder, what] : cases)
    {
        PrivateFolder runtime;
        const auto name = uniqueName ("hang");

        // What holds the name: the lock taken, and the socket as the case has it.
        const auto lockFile = runtime.folder.getChildFile (name + ".lock");
        const int lock = open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ (flock (lock, LOCK_EX | LOCK_NB), 0);

        SingleInstanceGuard later (name, runtime.folder);
        ASSERT_FALSE (later.isFirstInstance()) << what;

        int listener = -1;
        std::vector<int> queued;
        std::thread accepting;
        std::atomic<int> accepted { -1 };

        if (holder != Holder::nobodyListens)
        {
            listener = listenAt (later.getSocketPath(), holder == Holder::neverAccepts ? 0 : 8);
            ASSERT_GE (listener, 0) << what;
        }

        if (holder == Holder::neverAccepts)
            queued = fillQueue (later.getSocketPath());

        if (holder == Holder::acceptsButNeverAnswers)
            accepting = std::thread ([listener, &accepted] { accepted = accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC); });

        const auto started = std::chrono::steady_clock::now();
        auto knock = std::async (std::launch::async, [&later] { return later.askFirstInstanceToShow(); });
        ASSERT_EQ (knock.wait_for (std::chrono::seconds (10)), std::future_status::ready) << what << ": the start hangs";
        const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - started).count();

        EXPECT_FALSE (knock.get()) << what;
        EXPECT_LE (tookMs, SingleInstanceGuard::knockTimeoutMs + 1000) << what;

        if (accepting.joinable())
        {
            accepting.join();
            EXPECT_GE (accepted.load(), 0) << what << ": the knock never reached the listener";
            close (accepted);
        }

        for (const int fd : queued)
            close (fd);
        if (listener >= 0)
            close (listener);
        close (lock);
    }
}

// A first instance that ended without tidying up (killed, crashed) leaves its socket's name
// behind, but not its lock: the next start is the first, and is found by the one after it.
TEST (SingleInstanceGuard, WhatAnEndedFirstLeftBehindDoesNotStopTheNextStart)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PrivateFolder runtime;
    const auto name = uniqueName ("stale");

    // The first of a name, as it would have been, ended without removing its socket.
    juce::String socketPath;
    {
        SingleInstanceGuard first (name, runtime.folder);
        ASSERT_TRUE (first.isFirstInstance());
        socketPath = first.getSocketPath();
    }
    const int stale = listenAt (socketPath, 1);
    ASSERT_GE (stale, 0);
    close (stale);
    ASSERT_TRUE (juce::File (socketPath).exists());

    SingleInstanceGuard next (name, runtime.folder);
    EXPECT_TRUE (next.isFirstInstance());
    int starts = 0;
    next.onAnotherStart = [&starts] { ++starts; };

    SingleInstanceGuard later (name, runtime.folder);
    EXPECT_FALSE (later.isFirstInstance());
    EXPECT_TRUE (knockWhileTheMessageLoopRuns (later));

    for (int i = 0; i < 40 && starts == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (25);
    EXPECT_EQ (starts, 1);
}

TEST (SingleInstanceGuard, OnlyAFolderOfThisUsersOwnThatNobodyElseMayEnterIsUsed)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PrivateFolder runtime;
    const auto& base = runtime.folder;

    const auto make = [&base] (const char* name, mode_t mode) {
        const auto folder = base.getChildFile (name);
        folder.createDirectory();
        chmod (folder.getFullPathName().toRawUTF8(), mode);
        return folder;
    };

    const auto own = make ("own", 0700);
    const auto link = base.getChildFile ("link");
    ASSERT_EQ (symlink (own.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    const auto file = base.getChildFile ("file");
    ASSERT_TRUE (file.replaceWithText ("x"));
    chmod (file.getFullPathName().toRawUTF8(), 0700);

    struct Case { const char* what; juce::File folder; bool usable; };
    std::vector<Case> cases = {
        { "own, mode 0700", own, true },
        { "open to the group", make ("group", 0770), false },
        { "open to everyone", make ("everyone", 0755), false },
        { "writable by everyone, sticky", make ("sticky", 01777), false },
        { "a link to a private folder", link, false },
        { "a file", file, false },
        { "missing", base.getChildFile ("missing"), false },
    };

    if (geteuid() == 0)
    {
        const auto others = make ("others", 0700);
        ASSERT_EQ (chown (others.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        cases.push_back ({ "another user's", others, false });
    }

    for (const auto& c : cases)
    {
        EXPECT_EQ (SingleInstanceGuard::isPrivateFolder (c.folder), c.usable) << c.what;

        // In a folder that cannot be trusted nothing is made, and every start goes on.
        const auto name = uniqueName ("folder");
        const auto filesBefore = c.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
        SingleInstanceGuard guard (name, c.folder);
        SingleInstanceGuard later (name, c.folder);
        EXPECT_TRUE (guard.isFirstInstance()) << c.what;
        EXPECT_EQ (later.isFirstInstance(), ! c.usable) << c.what;

        if (! c.usable && c.folder.isDirectory())
            EXPECT_EQ (c.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), filesBefore) << c.what;
    }
}

// The folder: the user's runtime folder when it is private, else one of our own, made private,
// in the temporary folder; one made there first by someone else, or left open, is not taken.
TEST (SingleInstanceGuard, TheRuntimeFolderIsTheUsersOwnOrOneOfOursMadePrivate)
{
    PrivateFolder base;
    const auto savedRuntime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    const auto savedTemporary = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});

    const auto runtime = base.folder.getChildFile ("run");
    runtime.createDirectory();
    const auto temporary = base.folder.getChildFile ("tmp");
    temporary.createDirectory();
    setenv ("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);
    const auto ours = temporary.getChildFile ("kx-runtime-" + juce::String ((int) geteuid()));

    setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    chmod (runtime.getFullPathName().toRawUTF8(), 0700);
    EXPECT_EQ (SingleInstanceGuard::privateRuntimeFolder(), std::optional<juce::File> (runtime));

    chmod (runtime.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (SingleInstanceGuard::privateRuntimeFolder(), std::optional<juce::File> (ours)) << "an open runtime folder is passed over";
    struct stat info {};
    ASSERT_EQ (lstat (ours.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0700u);

    unsetenv ("XDG_RUNTIME_DIR");
    EXPECT_EQ (SingleInstanceGuard::privateRuntimeFolder(), std::optional<juce::File> (ours));

    // Someone made it first, open to all (or as a link): there is no folder, and no guard.
    ours.deleteRecursively();
    ours.createDirectory();
    chmod (ours.getFullPathName().toRawUTF8(), 0777);
    EXPECT_FALSE (SingleInstanceGuard::privateRuntimeFolder().has_value());
    ours.deleteRecursively();
    ASSERT_EQ (symlink (runtime.getFullPathName().toRawUTF8(), ours.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (SingleInstanceGuard::privateRuntimeFolder().has_value());

    if (savedRuntime.isNotEmpty())
        setenv ("XDG_RUNTIME_DIR", savedRuntime.toRawUTF8(), 1);
    if (savedTemporary.isNotEmpty())
        setenv ("TMPDIR", savedTemporary.toRawUTF8(), 1);
    else
        unsetenv ("TMPDIR");
}
