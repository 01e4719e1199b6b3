#include "KX_core/settings/SettingsFileGuard.h"

#include "bounded_xml/BoundedXml.h"

namespace kx
{
juce::File refusedSettingsFileFor (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".refused");
}

juce::Result setAsideUnreadableSettingsFile (const juce::File& file, size_t maximumBytes)
{
    if (! file.existsAsFile())
        return juce::Result::ok();

    kx::xml::Limits limits;
    limits.maximumBytes = maximumBytes;
    kx::xml::Verdict verdict;

    if (kx::xml::parseFile (file, limits, verdict) != nullptr)
        return juce::Result::ok();

    using Problem = kx::xml::Problem;

    if (verdict.problem == Problem::notXml || verdict.problem == Problem::empty)
        return juce::Result::ok();

    const auto refused = refusedSettingsFileFor (file);
    refused.deleteFile();

    const auto reason = file.getFileName() + " could not be read: it is " + verdict.reason + ".";
    const auto folder = file.getParentDirectory().getFullPathName();

    if (! file.moveFileTo (refused))
        return juce::Result::fail (reason + "\nIt stays as it is in " + folder + ", and this session uses the default settings without saving them.");

    juce::Logger::writeToLog ("Settings: " + reason + " Kept as " + refused.getFullPathName() + "; the default settings are used.");
    return juce::Result::fail (reason + "\nIt was kept as " + refused.getFileName() + " in " + folder + ", and the default settings are used.");
}
} // namespace kx
