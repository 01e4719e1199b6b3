#pragma once

#include "atomic_file/SaveTarget.h"

#include <juce_core/juce_core.h>

namespace kx
{
/** A file's new content, written to a temporary file and given to the file only once every byte
    was written and synced to disk. Readers see the old file or the new one, never a part: a
    failed write (a full disk, a size limit, an I/O error) leaves the old file as it was and no
    temporary file behind, and the status says why.

    The file stays what it is (see SaveTarget): a link stays a link and its file gets the content;
    a file other names share (a hard link) gets the content in place, a copy of the old content
    kept beside it until the new one is on the disk and put back if it cannot be; a new file
    replaces a single-named one in its folder keeping its owner, group and mode. A file this
    process may not write, by its permission bits, is refused and so is one whose folder it may
    not write (the new content is written there first).

    Written through write() or through streams from createStream(); commit() ends it. Destroyed
    without a successful commit, the temporary file is removed and the target is untouched.
    Files of a save that was killed are cleared by the next save of the same file. */
class AtomicFileOutput
{
public:
    explicit AtomicFileOutput (const juce::File& target);
    ~AtomicFileOutput();

    AtomicFileOutput (const AtomicFileOutput&) = delete;
    AtomicFileOutput& operator= (const AtomicFileOutput&) = delete;

    /** The first failure, or ok. Once failed, every later write fails and commit() says why. */
    const juce::Result& getStatus() const noexcept { return status; }
    bool failed() const noexcept { return status.failed(); }

    bool write (const void* data, size_t numBytes);
    bool setPosition (juce::int64 newPosition);
    juce::int64 getPosition() const noexcept { return position; }
    /** Where the content is written until commit(); none once committed or failed to open. */
    const juce::File& getTemporaryFile() const noexcept { return temporary; }
    /** The file that gets the content: the target, or where its links lead. */
    const juce::File& getFinalFile() const noexcept { return target.getFile(); }

    /** A stream that writes into this file; for writers that take ownership of their stream (an
        audio format writer writes its header when it is deleted, before commit()). It must not
        outlive this object. */
    std::unique_ptr<juce::OutputStream> createStream();

    /** Syncs the content and gives it to the file. */
    juce::Result commit();

    /** Clears what saves of the target that were killed left beside the file it leads to:
        temporary files are removed, and a copy of the old content a rewrite in place kept is put
        back (the file may have been cut off part-way). Files that a running save holds are left
        alone. Returns how many went. */
    static int removeStaleTemporaries (const juce::File& target);

private:
    bool flushBuffer();
    bool fail (const juce::String& what, int error);
    void discard();
    bool createTemporary();
    bool keepOwnerAndMode();
    bool renameOverTarget();
    bool rewriteTargetInPlace();

    const SaveTarget target;
    bool inPlace = false;
    juce::File temporary;
    int descriptor = -1, temporarySlot = -1;
    juce::Result status = juce::Result::ok();
    juce::HeapBlock<char> buffer;
    size_t buffered = 0;
    juce::int64 position = 0;
    bool committed = false;
};

/** Replaces the target's content whole, or fails saying why and leaves it as it was. */
juce::Result replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes);
juce::Result replaceFileAtomically (const juce::File& target, const juce::String& text);
juce::Result replaceFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes);

/** Copies the source's content over the target the same way. */
juce::Result copyFileAtomically (const juce::File& source, const juce::File& target);
} // namespace kx
