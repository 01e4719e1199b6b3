#include "KX_core/editor/ExternalLauncher.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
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

/** Starts the program from a forked child, in a session of its own; through an intermediate
    child that exits at once when asked, so the program belongs to init. The direct child's id
    (to be reaped) and whether the program was found and started. */
std::pair<pid_t, bool> spawn (const juce::StringArray& arguments, bool throughIntermediate)
{
    if (arguments.isEmpty() || arguments[0].isEmpty())
        return { -1, false };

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
    // exec writes its errno into it.
    int report[2];
    if (pipe2 (report, O_CLOEXEC) != 0)
        return { -1, false };

    const pid_t child = fork();

    if (child < 0)
    {
        close (report[0]);
        close (report[1]);
        return { -1, false };
    }

    if (child == 0)
    {
        close (report[0]);

        const auto runProgram = [&argv, &report] {
            setsid();
            execvp (argv[0], argv.data());
            const int error = errno;
            [[maybe_unused]] const auto written = write (report[1], &error, sizeof (error));
            _exit (127);
        };

        if (! throughIntermediate)
            runProgram();

        const pid_t program = fork();

        if (program == 0)
            runProgram();

        if (program < 0)
        {
            const int error = errno;
            [[maybe_unused]] const auto written = write (report[1], &error, sizeof (error));
        }

        _exit (0);
    }

    close (report[1]);

    int error = 0;
    ssize_t got = 0;
    do
        got = read (report[0], &error, sizeof (error));
    while (got < 0 && errno == EINTR);
    close (report[0]);

    return { child, got == 0 };
}
} // namespace

bool ExternalLauncher::startDetached (const juce::StringArray& arguments)
{
    // The intermediate child exits at once; waiting for it is what keeps it from lingering.
    const auto [intermediate, started] = spawn (arguments, true);

    if (intermediate > 0)
        reap (intermediate);

    return started;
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
    const auto [program, started] = spawn (arguments, false);

    if (! started)
    {
        if (program > 0)
            reap (program);
        return false;
    }

    // The opener may stay for as long as what it opened (a browser in the foreground): its
    // status is awaited off the message thread.
    std::thread ([program = program, onError = std::move (onError)] {
        const auto status = reap (program);

        if (! (WIFEXITED (status) && WEXITSTATUS (status) == 0) && onError != nullptr)
            juce::MessageManager::callAsync (onError);
    }).detach();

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
