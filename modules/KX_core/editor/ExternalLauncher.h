#pragma once

#include <juce_core/juce_core.h>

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

    bool openDirectory (const juce::String& path) const { return start (argumentsForDirectory (path)); }
    bool openFile (const juce::File& file) const { return start (argumentsForFile (file)); }
    bool openWebAddress (const juce::String& address) const { return start (argumentsForWebAddress (address)); }

    /** Default: startDetached. */
    Starter starter;

    /** Starts arguments[0] (looked up on PATH) with the arguments, detached from this process:
        an intermediate child starts the program and exits at once, so the program belongs to
        init and no exited child is ever left for this process to reap. True when the program
        was found and started. */
    static bool startDetached (const juce::StringArray& arguments);

private:
    bool start (const juce::StringArray& arguments) const;
};
} // namespace kx
