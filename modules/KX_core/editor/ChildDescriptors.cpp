#include "KX_core/editor/ChildDescriptors.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/syscall.h>
#include <unistd.h>

namespace kx
{
void closeDescriptorsExcept (std::initializer_list<int> kept)
{
    int keep[8];
    int count = 0;

    // In ascending order, as they come in (a handful at most).
    for (const auto fd : kept)
    {
        if (fd <= STDERR_FILENO || count == (int) std::size (keep))
            continue;

        int at = count++;
        for (; at > 0 && keep[at - 1] > fd; --at)
            keep[at] = keep[at - 1];
        keep[at] = fd;
    }

    // The gaps between the kept descriptors, closed in one call each.
    bool closedAll = true;
    unsigned int from = STDERR_FILENO + 1;

    for (int i = 0; i <= count && closedAll; ++i)
    {
        const auto to = i < count ? (unsigned int) keep[i] : UINT_MAX;

        if (to > from)
            closedAll = close_range (from, to - 1, 0) == 0;

        if (i < count)
            from = (unsigned int) keep[i] + 1;
    }

    if (! closedAll)
        closeListedDescriptorsExcept (keep, count);
}

void closeListedDescriptorsExcept (const int* keep, int count)
{
    // The process's own list of its descriptors, read with a buffer on the stack, from the start
    // again after each close until none is left.
    const int directory = open ("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (directory < 0)
    {
        for (int fd = STDERR_FILENO + 1; fd < 65536; ++fd)
            if (std::find (keep, keep + count, fd) == keep + count)
                close (fd);
        return;
    }

    for (bool closedOne = true; closedOne;)
    {
        closedOne = false;
        lseek (directory, 0, SEEK_SET);
        alignas (8) char buffer[4096];

        for (;;)
        {
            const auto got = syscall (SYS_getdents64, directory, buffer, sizeof (buffer));

            if (got <= 0)
                break;

            for (long offset = 0; offset < got;)
            {
                // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
                unsigned short length = 0;
                std::memcpy (&length, buffer + offset + 16, sizeof (length));
                const char* name = buffer + offset + 19;
                offset += length;

                if (name[0] < '0' || name[0] > '9')
                    continue;

                int fd = 0;
                for (const char* c = name; *c >= '0' && *c <= '9'; ++c)
                    fd = fd * 10 + (*c - '0');

                if (fd > STDERR_FILENO && fd != directory && std::find (keep, keep + count, fd) == keep + count)
                {
                    close (fd);
                    closedOne = true;
                }
            }
        }
    }

    close (directory);
}
} // namespace kx
