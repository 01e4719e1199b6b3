#include "common/PrivateXServer.h"

#include <cstdlib>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

PrivateXServer::PrivateXServer()
{
    int ends[2];

    if (pipe (ends) != 0)
        return;

    // Xvfb writes the display number it took to this pipe once it is ready for clients. It does
    // not reset when its last client leaves, which would refuse a client connecting meanwhile.
    const auto fd = std::to_string (ends[1]);
    pid = fork();

    if (pid == 0)
    {
        close (ends[0]);
        execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset", (char*) nullptr);
        _exit (127);
    }

    close (ends[1]);

    if (pid < 0)
    {
        close (ends[0]);
        return;
    }

    std::string number;
    pollfd readable { ends[0], POLLIN, 0 };

    while (poll (&readable, 1, 10000) > 0)
    {
        char c = 0;

        if (read (ends[0], &c, 1) != 1 || c == '\n')
            break;

        number += c;
    }

    close (ends[0]);

    if (! number.empty())
        displayName = ":" + number;
}

PrivateXServer::~PrivateXServer()
{
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
    }
}

const std::string& PrivateXServer::forThisProcess()
{
    static PrivateXServer server;

    if (! server.name().empty())
        setenv ("DISPLAY", server.name().c_str(), 1);

    return server.name();
}
