#include "KX_core/settings/SettingsFileGuard.h"

#include "atomic_file/AtomicFileWriter.h"
#include "KX_core/settings/CheckedPropertiesFile.h"
#include "KX_core/settings/FileKind.h"
#include "bounded_xml/BoundedXml.h"

#include <algorithm>

namespace kx
{
namespace
{
/** No bytes, or blanks alone (after a UTF-8 byte-order mark): nothing anybody could lose. */
bool holdsNothing (const juce::File& file)
{
    constexpr juce::int64 mostBlanksLookedAt = 4096;

    if (file.getSize() > mostBlanksLookedAt)
        return false;

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return false;

    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    auto size = bytes.getSize();

    if (size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf)
    {
        data += 3;
        size -= 3;
    }

    return std::all_of (data, data + size, [] (unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

/** Why the properties file would not read the file, in words for the user ("not XML", "nested
    deeper than 64 levels"); empty when it reads it. */
juce::String whyItIsNotRead (const juce::File& file, size_t maximumBytes)
{
    if (! file.hasReadAccess())
        return "not readable by this user";

    kx::xml::Limits limits;
    limits.maximumBytes = maximumBytes;
    kx::xml::Verdict verdict;
    const auto root = kx::xml::parseFile (file, limits, verdict);

    if (root == nullptr)
        return verdict.problem == kx::xml::Problem::notXml || verdict.problem == kx::xml::Problem::empty
                   ? "not a settings file (not XML text in UTF-8, UTF-16 or UTF-32)"
                   : verdict.reason;

    if (! root->hasTagName (CheckedPropertiesFile::documentTag))
        return "not a settings file (its document is <" + root->getTagName().substring (0, 64) + ">, not <"
               + CheckedPropertiesFile::documentTag + ">)";

    return {};
}
} // namespace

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

    if (! file.existsAsFile() || holdsNothing (file))
        return juce::Result::ok();

    const auto whyNot = whyItIsNotRead (file, maximumBytes);

    if (whyNot.isEmpty())
        return juce::Result::ok();

    const auto refused = refusedSettingsFileFor (file);
    refused.deleteFile();

    const auto reason = file.getFileName() + " could not be read: it is " + whyNot + ".";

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
