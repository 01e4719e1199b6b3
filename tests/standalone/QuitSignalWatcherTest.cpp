#include "KX_core/standalone/QuitSignalWatcher.h"

#include <gtest/gtest.h>

#include <csignal>

// Every signal a terminal or a session sends to end the application asks it to quit as its close
// button does; none ends the process on the spot (which would leave half-written files behind).
TEST (QuitSignalWatcher, EachSignalThatEndsTheProgramFromOutsideAsksTheApplicationToQuit)
{
    const struct
    {
        int signal;
        const char* name;
    } cases[] = { { SIGTERM, "SIGTERM (a session ending)" },
                  { SIGINT, "SIGINT (Ctrl+C)" },
                  { SIGQUIT, "SIGQUIT (Ctrl+\\)" },
                  { SIGHUP, "SIGHUP (the terminal closed)" } };

    int requests = 0;
    kx::QuitSignalWatcher watcher ([&requests] { ++requests; });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = requests;
        watcher.checkNow();
        EXPECT_EQ (requests, before) << "nothing asked yet";

        ASSERT_EQ (std::raise (c.signal), 0);
        watcher.checkNow();
        EXPECT_EQ (requests, before + 1);

        watcher.checkNow();
        EXPECT_EQ (requests, before + 1) << "one request per signal";
    }
}

TEST (QuitSignalWatcher, TheEarlierHandlersComeBackWhenTheWatcherGoes)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset (&ignore.sa_mask);
    struct sigaction original {};
    ASSERT_EQ (sigaction (SIGHUP, &ignore, &original), 0);

    {
        kx::QuitSignalWatcher watcher ([] {});
        struct sigaction during {};
        sigaction (SIGHUP, nullptr, &during);
        EXPECT_NE (during.sa_handler, SIG_IGN);
    }

    struct sigaction after {};
    sigaction (SIGHUP, nullptr, &after);
    EXPECT_EQ (after.sa_handler, SIG_IGN);
    sigaction (SIGHUP, &original, nullptr);
}
