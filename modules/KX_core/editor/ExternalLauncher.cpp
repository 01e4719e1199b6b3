#include "KX_core/editor/ExternalLauncher.h"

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

bool startDetached (const juce::StringArray& arguments)
{
    // A ChildProcess kills nothing when destroyed: the viewer keeps running after it returns.
    juce::ChildProcess process;
    return process.start (arguments, 0);
}
} // namespace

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

bool ExternalLauncher::start (const juce::StringArray& arguments) const
{
    if (arguments.isEmpty())
        return false;

    return starter ? starter (arguments) : startDetached (arguments);
}
} // namespace kx
