#include "KX_core/editor/ExternalLauncher.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <juce_events/juce_events.h>

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace kx
{
namespace
{
bool hasControlCharacters (const juce::String& text)
{
    for (auto c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

int reap (pid_t child)
{
    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return status;
}

void writeAll (int fd, const void* data, size_t size)
{
    ssize_t written = 0;
    do
        written = write (fd, data, size);
    while (written < 0 && errno == EINTR);
}

/** Closes every descriptor but standard input, output and error and those kept (at most a few),
    with async-signal-safe calls only: it runs between a fork and an exec, or in a forked process
    that never executes anything. */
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

    if (closedAll)
        return;

    // A kernel without close_range (before 5.9): the process's own list of its descriptors, read
    // with a buffer on the stack, from the start again after each close until none is left.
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

/** Starts the program in a session of its own, detached from this process: an intermediate child
    forks and exits at once (reaped here straight away), so what it leaves belongs to init and no
    thread of this process ever waits for the program. With a status pipe, the intermediate's
    child does not become the program but forks it and waits for it, writing its wait status into
    the pipe: a process of its own, unaffected when the host unloads this library. Whether the
    program was found and started. */
bool spawn (const juce::StringArray& arguments, int statusPipe)
{
    if (arguments.isEmpty() || arguments[0].isEmpty())
        return false;

    // Everything the children use is made before forking: a fork of a threaded host may only
    // call async-signal-safe functions until it executes the program.
    std::vector<std::string> strings;
    for (const auto& argument : arguments)
        strings.push_back (argument.toStdString());

    std::vector<char*> argv;
    for (auto& text : strings)
        argv.push_back (text.data());
    argv.push_back (nullptr);

    // The program's start is reported through a pipe that closes on a successful exec; a failed
    // exec or fork writes its errno into it.
    int report[2];
    if (pipe2 (report, O_CLOEXEC) != 0)
        return false;

    const pid_t intermediate = fork();

    if (intermediate < 0)
    {
        close (report[0]);
        close (report[1]);
        return false;
    }

    if (intermediate == 0)
    {
        // Nothing this process (or a host) has open stays open in the watcher or the program:
        // the watcher never executes anything, so close-on-exec never applies to it, and it
        // lives as long as the program; a listening socket or a file it held would outlive
        // the application.
        closeDescriptorsExcept ({ report[1], statusPipe });

        const auto reportErrno = [&report] {
            const int error = errno;
            writeAll (report[1], &error, sizeof (error));
        };

        const auto runProgram = [&argv, &reportErrno] {
            setsid();
            execvp (argv[0], argv.data());
            reportErrno();
            _exit (127);
        };

        const pid_t detached = fork();

        if (detached < 0)
            reportErrno();

        if (detached != 0)
            _exit (0);

        if (statusPipe < 0)
            runProgram();

        const pid_t program = fork();

        if (program == 0)
            runProgram();

        if (program < 0)
        {
            reportErrno();
            _exit (0);
        }

        // Only the program's exec may close the report: the watcher lets go of it first.
        close (report[1]);
        const int status = reap (program);
        writeAll (statusPipe, &status, sizeof (status));
        _exit (0);
    }

    close (report[1]);
    reap (intermediate);

    int error = 0;
    ssize_t got = 0;
    do
        got = read (report[0], &error, sizeof (error));
    while (got < 0 && errno == EINTR);
    close (report[0]);

    return got == 0;
}
} // namespace

bool ExternalLauncher::startDetached (const juce::StringArray& arguments)
{
    return spawn (arguments, -1);
}

bool ExternalLauncher::isWellFormedWebAddress (const juce::String& address)
{
    if (address.isEmpty() || hasControlCharacters (address) || address.containsChar (' ') || address.startsWithChar ('-'))
        return false;

    const auto lower = address.toLowerCase();
    const bool http = lower.startsWith ("http://"), https = lower.startsWith ("https://");

    if (! http && ! https)
        return false;

    const auto rest = address.substring (http ? 7 : 8);
    const auto host = rest.upToFirstOccurrenceOf ("/", false, false).upToFirstOccurrenceOf ("?", false, false)
                          .upToFirstOccurrenceOf ("#", false, false);

    if (host.isEmpty() || host.containsChar ('@'))
        return false;

    return host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]");
}

juce::StringArray ExternalLauncher::argumentsForDirectory (const juce::String& path)
{
    if (path.isEmpty() || hasControlCharacters (path) || ! juce::File::isAbsolutePath (path))
        return {};

    const juce::File folder (path);

    if (! folder.isDirectory())
        return {};

    return { "xdg-open", folder.getFullPathName() };
}

juce::StringArray ExternalLauncher::argumentsForFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || hasControlCharacters (file.getFullPathName()) || ! file.existsAsFile())
        return {};

    return { "xdg-open", file.getFullPathName() };
}

juce::StringArray ExternalLauncher::argumentsForWebAddress (const juce::String& address)
{
    if (! isWellFormedWebAddress (address))
        return {};

    return { "xdg-open", address };
}

bool ExternalLauncher::startWatched (const juce::StringArray& arguments, std::function<void()> onError)
{
    // Without a message loop there is nobody to hear the status: the program is only started.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return startDetached (arguments);

    int status[2];
    if (pipe2 (status, O_CLOEXEC) != 0)
        return false;

    const auto started = spawn (arguments, status[1]);
    close (status[1]);

    if (! started)
    {
        close (status[0]);
        return false;
    }

    // The opener may stay for as long as what it opened (a browser in the foreground): its status
    // arrives through the pipe, read by the message loop when it comes; no thread waits for it.
    juce::LinuxEventLoop::registerFdCallback (status[0], [onError = std::move (onError)] (int fd) {
        int wait = 0;
        ssize_t got = 0;
        do
            got = read (fd, &wait, sizeof (wait));
        while (got < 0 && errno == EINTR);

        juce::LinuxEventLoop::unregisterFdCallback (fd);
        close (fd);

        const auto succeeded = got == (ssize_t) sizeof (wait) && WIFEXITED (wait) && WEXITSTATUS (wait) == 0;

        if (! succeeded && onError != nullptr)
            onError();
    });

    return true;
}

std::pair<juce::String, juce::String> ExternalLauncher::describeCannotOpen (const juce::String& target)
{
    const auto what = target.isNotEmpty() ? target : TRANS ("(no address)");
    return { TRANS ("Cannot open"),
             TRANS ("This could not be opened:") + "\n\n" + what + "\n\n"
                 + TRANS ("It is missing, or no program to open it was found, or that program reported an error. "
                          "You can open it by hand.") };
}

void ExternalLauncher::showCannotOpenMessage (const juce::String& target)
{
    const auto [title, message] = describeCannotOpen (target);
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, title, message);
}

bool ExternalLauncher::start (const juce::StringArray& arguments, const juce::String& target) const
{
    // A copy of the handler: the opener's status may arrive after this launcher is gone.
    const auto failed = [handler = onFailure, target] {
        if (handler)
            handler (target);
    };

    if (arguments.isEmpty())
    {
        failed();
        return false;
    }

    const auto started = starter ? starter (arguments) : startWatched (arguments, failed);

    if (! started)
        failed();

    return started;
}
} // namespace kx
