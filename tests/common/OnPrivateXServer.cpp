// Linked into the programs whose tests click and type into their windows, give them the keyboard
// focus or read the screen: with a display given, all their tests run on an X server of the
// program's own, where no other test's window opens, rises or takes the focus over theirs.
#include "common/PrivateXServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
class OnPrivateXServer : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") != nullptr && PrivateXServer::forThisProcess().empty())
            std::fprintf (stderr, "Xvfb did not start: the tests use the display they were given\n");
    }
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new OnPrivateXServer);
} // namespace
