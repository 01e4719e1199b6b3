#include "KX_core/settings/SettingsFileGuard.h"

#include "atomic_file/AtomicFileWriter.h"
#include "KX_core/settings/FileKind.h"
#include "bounded_xml/BoundedXml.h"

namespace kx
{
juce::File refusedSettingsFileFor (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".refused");
}

juce::Result setAsideUnreadableSettingsFile (const juce::File& file, size_t maximumBytes)
{
    const auto folder = file.getParentDirectory().getFullPathName();

    // Looked at, not opened: a pipe would block the start until something writes to it.
    if (const auto kind = describeNonRegularFile (file); kind.isNotEmpty())
        return juce::Result::fail (file.getFileName() + " could not be read: it is " + kind + ", not a file.\nIt stays as it is in "
                                   + folder + "; until it is removed or renamed, this session uses the default settings without saving them.");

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

    // Larger than the cap, it is nothing the application wrote: its first part is kept to be
    // looked at, and the rest goes, so a runaway file does not keep its size on the disk.
    if (const auto size = file.getSize(); size > (juce::int64) maximumBytes)
    {
        juce::MemoryBlock head;

        if (juce::FileInputStream in (file); in.openedOk())
            in.readIntoMemoryBlock (head, (juce::int64) maximumBytes);

        if (head.getSize() == maximumBytes && replaceFileAtomically (refused, head).wasOk() && file.deleteFile())
        {
            const auto [whole, kept] = kx::xml::describeSizes ((juce::uint64) size, (juce::uint64) maximumBytes);
            juce::Logger::writeToLog ("Settings: " + reason + " Its first " + kept
                                      + " kept as " + refused.getFullPathName() + "; the default settings are used.");
            return juce::Result::fail (reason + "\nIts first " + kept
                                       + " (of " + whole + ") were kept as " + refused.getFileName()
                                       + " in " + folder + ", and the default settings are used.");
        }

        refused.deleteFile();
    }

    if (! file.moveFileTo (refused))
        return juce::Result::fail (reason + "\nIt stays as it is in " + folder + ", and this session uses the default settings without saving them.");

    juce::Logger::writeToLog ("Settings: " + reason + " Kept as " + refused.getFullPathName() + "; the default settings are used.");
    return juce::Result::fail (reason + "\nIt was kept as " + refused.getFileName() + " in " + folder + ", and the default settings are used.");
}
} // namespace kx
