#include "KX_core/standalone/SingleInstanceGuard.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace kx
{
namespace
{
std::optional<sockaddr_un> makeAddress (const juce::String& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto utf8 = path.toStdString();

    if (utf8.empty() || utf8.size() >= sizeof (address.sun_path))
        return std::nullopt;

    std::memcpy (address.sun_path, utf8.data(), utf8.size());
    return address;
}

/** A connection to the socket at address, waiting until the deadline at most: a listener whose
    queue is full refuses a non-blocking connect at once, so it is tried again while time is left. */
int connectBefore (const sockaddr_un& address, std::chrono::steady_clock::time_point deadline)
{
    for (;;)
    {
        const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);

        if (fd < 0)
            return -1;

        if (connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
            return fd;

        const auto error = errno;
        close (fd);

        if ((error != EAGAIN && error != EINTR) || std::chrono::steady_clock::now() >= deadline)
            return -1;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}
} // namespace

SingleInstanceGuard::SingleInstanceGuard (const juce::String& name, std::optional<juce::File> folder)
{
    if (! folder.has_value() || ! isPrivateFolder (*folder))
        return;

    const auto socketFile = folder->getChildFile (name + ".socket");
    const auto address = makeAddress (socketFile.getFullPathName());

    if (! address.has_value())
        return;

    lock = open (folder->getChildFile (name + ".lock").getFullPathName().toRawUTF8(),
                 O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

    if (lock < 0)
        return;

    socketPath = socketFile.getFullPathName();

    if (flock (lock, LOCK_EX | LOCK_NB) != 0)
    {
        const auto error = errno;
        close (lock);
        lock = -1;
        first = error != EWOULDBLOCK; // a lock that cannot be had at all: no guard
        return;
    }

    // The lock's holder alone touches the socket's name: one left by a process that ended
    // without removing it goes.
    unlink (socketPath.toRawUTF8());

    const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return;

    if (bind (fd, reinterpret_cast<const sockaddr*> (&*address), sizeof (*address)) != 0 || listen (fd, 8) != 0)
    {
        close (fd);
        return;
    }

    listener = fd;
    startTimer (250);
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    stopTimer();

    if (listener >= 0)
    {
        close (listener);
        unlink (socketPath.toRawUTF8());
    }

    if (lock >= 0)
        close (lock);
}

bool SingleInstanceGuard::askFirstInstanceToShow() const
{
    if (first)
        return false;

    const auto address = makeAddress (socketPath);

    if (! address.has_value())
        return false;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (knockTimeoutMs);
    const int fd = connectBefore (*address, deadline);

    if (fd < 0)
        return false;

    ucred peer {};
    socklen_t peerSize = sizeof (peer);
    auto answered = getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) == 0 && peer.uid == getuid();

    // The first answers with one byte once it has heard the knock.
    if (answered)
    {
        answered = false;

        for (;;)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
            pollfd waiting { fd, POLLIN, 0 };
            const auto ready = poll (&waiting, 1, (int) std::max<long long> (0, left));

            if (ready < 0 && errno == EINTR)
                continue;

            char answer = 0;
            answered = ready > 0 && recv (fd, &answer, 1, MSG_DONTWAIT) == 1;
            break;
        }
    }

    close (fd);
    return answered;
}

void SingleInstanceGuard::timerCallback()
{
    // Every knock is one later start: it is answered at once and never read from, so a knock
    // that says nothing cannot hold the first instance up.
    int knocks = 0;

    for (;;)
    {
        const int connection = accept4 (listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);

        if (connection < 0)
            break;

        const char answer = 1;
        send (connection, &answer, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        close (connection);
        ++knocks;
    }

    if (knocks > 0 && onAnotherStart)
        onAnotherStart();
}

unsigned int SingleInstanceGuard::currentUserId()
{
    return (unsigned int) getuid();
}

bool SingleInstanceGuard::isPrivateFolder (const juce::File& folder)
{
    struct stat info {};
    return lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == geteuid()
        && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

std::optional<juce::File> SingleInstanceGuard::privateRuntimeFolder()
{
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});

    if (juce::File::isAbsolutePath (runtime) && isPrivateFolder (juce::File (runtime)))
        return juce::File (runtime);

    // A folder of our own; one that someone else made first, or left open, is not used.
    auto temporary = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    if (! juce::File::isAbsolutePath (temporary))
        temporary = "/tmp";

    const auto own = juce::File (temporary).getChildFile ("kx-runtime-" + juce::String (geteuid()));
    mkdir (own.getFullPathName().toRawUTF8(), 0700);

    if (isPrivateFolder (own))
        return own;

    return std::nullopt;
}

juce::String SingleInstanceGuard::makeName (const juce::String& applicationName, const juce::File& settingsFolder,
                                            const juce::String& display, unsigned int userId)
{
    const auto key = settingsFolder.getFullPathName() + "\n" + display;
    return applicationName.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-").toLowerCase()
         + "-u" + juce::String (userId) + "-" + juce::String::toHexString (key.hashCode64());
}
} // namespace kx
