/*
 * Replaces a whole file so that a reader finds either the old content or the new one. Both
 * overloads hand a writing lambda to one template, which checks the target, fills and flushes a
 * temporary file beside it, and renames that over the target. A failure comes back as a Result
 * with a message, and the old target stays in place.
 */
#include "KX_core/settings/AtomicFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kx
{
namespace
{
template <typename WriteContent>
juce::Result writeAndFlush (const juce::File& file, WriteContent&& writeContent)
{
    // JUCE opens an existing file at its end, so the caller must pass a name not yet in use or the
    // content would be appended.
    juce::FileOutputStream out (file);

    if (! out.openedOk())
        return juce::Result::fail ("could not create " + file.getFullPathName() + ": "
                                   + out.getStatus().getErrorMessage());

    const bool written = writeContent (out);
    out.flush(); // fsyncs, so the rename below never exposes unwritten data

    // Checked after the flush, because buffered bytes may fail only then, and before the written
    // flag, because the stream's status carries a reason.
    if (out.getStatus().failed())
        return juce::Result::fail ("could not write " + file.getFullPathName() + ": "
                                   + out.getStatus().getErrorMessage());

    if (! written)
        return juce::Result::fail ("could not write " + file.getFullPathName());

    return juce::Result::ok();
}
template <typename WriteContent>
juce::Result replaceAtomically (const juce::File& target, WriteContent&& writeContent)
{
    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
        return juce::Result::fail (folder.exists() ? folder.getFullPathName() + " is a file, not a folder"
                                                   : "the folder " + folder.getFullPathName() + " does not exist");

    if (target.isDirectory())
        return juce::Result::fail (target.getFullPathName() + " is a folder, not a file");

    // A hidden sibling, so the rename stays within one file system.
    const auto temporary = folder.getNonexistentChildFile ("." + target.getFileName() + ".tmp", {}, false);

    if (auto written = writeAndFlush (temporary, writeContent); written.failed())
    {
        temporary.deleteFile();
        return written;
    }

    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        // Read before deleteFile, whose own system calls may change errno.
        const juce::String reason (std::strerror (errno));
        temporary.deleteFile();
        return juce::Result::fail ("could not replace " + target.getFullPathName() + ": " + reason);
    }

    return juce::Result::ok();
}
} // namespace

juce::Result replaceFileAtomically (const juce::File& target, const juce::String& text)
{
    // Writes UTF-8 without a byte order mark and keeps the text's line endings.
    return replaceAtomically (target, [&text] (juce::OutputStream& out) { return out.writeText (text, false, false, nullptr); });
}

juce::Result replaceFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes)
{
    return replaceAtomically (target, [&bytes] (juce::OutputStream& out) { return out.write (bytes.getData(), bytes.getSize()); });
}
} // namespace kx
