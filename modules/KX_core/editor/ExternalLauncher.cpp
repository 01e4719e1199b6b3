#include "KX_core/editor/ExternalLauncher.h"
#include "KX_core/editor/ChildDescriptors.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <juce_events/juce_events.h>

#include <cstring>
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
