#include "KX_core/recorder/TakeFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TakeFileLock::~TakeFileLock()
{
    release();
}

void TakeFileLock::release()
{
    // Closing the descriptor releases the lock.
    if (descriptor >= 0)
        ::close (std::exchange (descriptor, -1));
}

bool TakeFileLock::holdsTheFileNamed (const juce::File& file) const
{
    struct stat held {}, named {};
    return descriptor >= 0 && ::fstat (descriptor, &held) == 0 && ::stat (file.getFullPathName().toRawUTF8(), &named) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

TakeFileLock::Outcome TakeFileLock::acquire (const juce::File& file, bool createIfMissing)
{
    if (holdsTheFileNamed (file))
        return Outcome::held;

    release();

    // Never follows a link put in the take's place, and never blocks on a pipe.
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (createIfMissing ? O_CREAT : 0);

    // The name may be given to a new file between the open and the lock (the other copy saved
    // its take and began another): the lock must be on the file the name stands for.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), flags, 0644);

        if (fd < 0)
            return errno == ENOENT ? Outcome::missing : Outcome::unavailable;

        if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
        {
            const auto error = errno;
            ::close (fd);
            return error == EWOULDBLOCK ? Outcome::heldElsewhere : Outcome::unavailable;
        }

        descriptor = fd;

        if (holdsTheFileNamed (file))
            return Outcome::held;

        release();
    }

    return Outcome::heldElsewhere;
}
