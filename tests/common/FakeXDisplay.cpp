/*
 * Occupies an X display number the way a server does, with a lock file and two listening sockets,
 * but speaks no X protocol: a thread accepts each client, counts it and hangs up. The `take`
 * functions build an object and let `listen` claim the number; if any part of the claim fails they
 * return null, and the destructor removes what had been made. The ownership flags keep it from
 * deleting another server's files.
 */
#include "common/FakeXDisplay.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
std::string lockPath (int number)
{
    return "/tmp/.X" + std::to_string (number) + "-lock";
}

std::string socketPath (int number)
{
    return "/tmp/.X11-unix/X" + std::to_string (number);
}

int listeningSocket (const std::string& path, bool abstract)
{
    // Non-blocking, so that an accept can't hang the thread when a client has gone between the
    // poll and the call.
    const auto fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);

    if (fd < 0)
        return -1;

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // An abstract name is the path after a NUL, as Xlib (through xcb) tries it first.
    const auto offset = abstract ? 1u : 0u;
    std::memcpy (address.sun_path + offset, path.data(), path.size());
    // An abstract name has no terminator, and its length decides where it ends; a path counts its
    // closing NUL. For display 99 the path has 18 characters, so both forms come to 2 + 18 + 1 =
    // 21 bytes.
    const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));

    if (::bind (fd, reinterpret_cast<sockaddr*> (&address), length) != 0 || ::listen (fd, 16) != 0)
    {
        ::close (fd);
        return -1;
    }

    return fd;
}
} // namespace

std::unique_ptr<FakeXDisplay> FakeXDisplay::take (int number)
{
    std::unique_ptr<FakeXDisplay> display (new FakeXDisplay (number));
    return display->listen (true) ? std::move (display) : nullptr;
}

std::unique_ptr<FakeXDisplay> FakeXDisplay::takeWithoutLock (int number)
{
    // Claims the sockets only, so the number looks free to anyone who checks just the lock file.
    std::unique_ptr<FakeXDisplay> display (new FakeXDisplay (number));
    return display->listen (false) ? std::move (display) : nullptr;
}

std::unique_ptr<FakeXDisplay> FakeXDisplay::takeWhenFree (int number, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);

    for (;;)
    {
        if (auto display = take (number))
            return display;

        // Tested after an attempt, so even a wait of 0 seconds tries once.
        if (std::chrono::steady_clock::now() > until)
            return nullptr;

        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
}

std::unique_ptr<FakeXDisplay> FakeXDisplay::takeFirstFreeFrom (int number)
{
    // Starting at 90, this tries 90 to 289.
    for (int n = number; n < number + 200; ++n)
        if (auto display = take (n))
            return display;

    return nullptr;
}

bool FakeXDisplay::listen (bool withLock)
{
    // The lock file is how X servers share out display numbers: made exclusively, holding the pid.
    if (withLock)
    {
        // O_EXCL fails if the file exists, even one left by a dead server; `ownsLock` then stays
        // false and that file survives.
        const auto lock = ::open (lockPath (number).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);

        if (lock < 0)
            return false;

        ownsLock = true;
        const auto pid = std::to_string (::getpid());
        // The pid is right-aligned in ten characters: 1234 becomes six spaces, the digits and a
        // newline, 11 bytes in all.
        const auto text = std::string (10 - std::min<size_t> (10, pid.size()), ' ') + pid + "\n";
        [[maybe_unused]] const auto written = ::write (lock, text.data(), text.size());
        ::close (lock);
    }

    ::mkdir ("/tmp/.X11-unix", 01777);
    struct stat existing {};

    // `lstat` doesn't follow links, so even a dangling link counts as taken.
    if (::lstat (socketPath (number).c_str(), &existing) == 0)
        return false;

    pathSocket = listeningSocket (socketPath (number), false);
    ownsPath = pathSocket >= 0;
    abstractSocket = listeningSocket (socketPath (number), true);

    if (pathSocket < 0 || abstractSocket < 0)
        return false;

    // Started last, when both descriptors are set, so the thread can read them without a lock.
    acceptor = std::thread ([this] { acceptUntilStopped(); });
    return true;
}

void FakeXDisplay::acceptUntilStopped()
{
    while (! stopping.load())
    {
        pollfd fds[] = { { pathSocket, POLLIN, 0 }, { abstractSocket, POLLIN, 0 } };

        // The 20 ms timeout bounds how long the thread takes to notice `stopping`.
        if (::poll (fds, 2, 20) <= 0)
            continue;

        for (const auto& f : fds)
        {
            if ((f.revents & POLLIN) == 0)
                continue;

            if (const auto client = ::accept4 (f.fd, nullptr, nullptr, SOCK_CLOEXEC); client >= 0)
            {
                accepted.fetch_add (1);
                ::close (client);
            }
        }
    }
}

FakeXDisplay::~FakeXDisplay()
{
    // The thread must be joined before the sockets close, or it could poll descriptors that are
    // closed or already reused.
    stopping = true;

    if (acceptor.joinable())
        acceptor.join();

    for (const auto fd : { pathSocket, abstractSocket })
        if (fd >= 0)
            ::close (fd);

    if (ownsPath)
        ::unlink (socketPath (number).c_str());

    // The lock goes last, so the number isn't given up while its socket file is still there.
    if (ownsLock)
        ::unlink (lockPath (number).c_str());
}
