#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kx
{
/** Opens folders, the user manual and web pages with the desktop's default application, never
    through a shell: xdg-open is started with an argument vector holding the one target, so a
    path or address cannot change what runs. Only an existing directory, an existing file that
    the program itself names (the manual) or a well-formed http(s) address is ever handed over. */
class ExternalLauncher
{
public:
    /** Starts a program from an argument vector; true when it started. Tests replace it. */
    using Starter = std::function<bool (const juce::StringArray& arguments)>;

    static bool isWellFormedWebAddress (const juce::String& address);

    /** The argument vector for a target, or an empty one when the target may not be opened. */
    static juce::StringArray argumentsForDirectory (const juce::String& path);
    static juce::StringArray argumentsForFile (const juce::File& file);
    static juce::StringArray argumentsForWebAddress (const juce::String& address);

    bool openDirectory (const juce::String& path) const { return start (argumentsForDirectory (path), path); }
    bool openFile (const juce::File& file) const { return start (argumentsForFile (file), file.getFullPathName()); }
    bool openWebAddress (const juce::String& address) const { return start (argumentsForWebAddress (address), address); }

    /** Default: startWatched. */
    Starter starter;

    /** Told, on the message thread, the folder, file or address that could not be opened: it
        was missing or not allowed, no opener could be started, or the opener ended with an error. */
    std::function<void (const juce::String& target)> onFailure;

    /** A pop-up that names what could not be opened, so the user can open it by hand. */
    static void showCannotOpenMessage (const juce::String& target);
    /** Its title and text. */
    static std::pair<juce::String, juce::String> describeCannotOpen (const juce::String& target);

    /** Starts arguments[0] (looked up on PATH) with the arguments, detached as startDetached does,
        under a watching process of its own that waits for it; onError runs on the message thread
        when the program ends with an error. No thread of this process waits, so a host may unload
        the library while the program runs. True when the program was found and started. */
    static bool startWatched (const juce::StringArray& arguments, std::function<void()> onError);

    /** Starts arguments[0] (looked up on PATH) with the arguments, detached from this process:
        an intermediate child starts the program and exits at once, so the program belongs to
        init and no exited child is ever left for this process to reap. True when the program
        was found and started. */
    static bool startDetached (const juce::StringArray& arguments);

private:
    bool start (const juce::StringArray& arguments, const juce::String& target) const;
};
} // namespace kx
