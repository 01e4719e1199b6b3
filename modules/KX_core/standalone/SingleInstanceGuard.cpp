#include "KX_core/standalone/SingleInstanceGuard.h"

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kx
{
namespace
{
/** An abstract socket address: a leading zero byte, then the name (not zero-terminated). */
socklen_t makeAddress (const std::string& name, sockaddr_un& address)
{
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    const auto length = std::min (name.size(), sizeof (address.sun_path) - 1);
    std::memcpy (address.sun_path + 1, name.data(), length);
    return (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + length);
}
} // namespace

SingleInstanceGuard::SingleInstanceGuard (const juce::String& name)
    : address (name.toStdString())
{
    const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return;

    sockaddr_un socketAddress;
    const auto length = makeAddress (address, socketAddress);

    if (bind (fd, reinterpret_cast<const sockaddr*> (&socketAddress), length) != 0 || listen (fd, 8) != 0)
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
        close (listener);
}

bool SingleInstanceGuard::askFirstInstanceToShow() const
{
    const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return false;

    sockaddr_un socketAddress;
    const auto length = makeAddress (address, socketAddress);
    ucred peer {};
    socklen_t peerSize = sizeof (peer);
    const bool answered = connect (fd, reinterpret_cast<const sockaddr*> (&socketAddress), length) == 0
                       && getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) == 0 && peer.uid == getuid();
    close (fd);
    return answered;
}

void SingleInstanceGuard::timerCallback()
{
    // Every knock is one later start; what it sends does not matter.
    int knocks = 0;

    for (;;)
    {
        const int connection = accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);

        if (connection < 0)
            break;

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

juce::String SingleInstanceGuard::makeName (const juce::String& applicationName, const juce::File& settingsFolder,
                                            const juce::String& display, unsigned int userId)
{
    const auto key = settingsFolder.getFullPathName() + "\n" + display;
    return applicationName.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-").toLowerCase()
         + "-u" + juce::String (userId) + "-" + juce::String::toHexString (key.hashCode64());
}
} // namespace kx
