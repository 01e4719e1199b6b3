#pragma once

#include <juce_core/juce_core.h>

namespace kx
{
/** A file's new content, written to a temporary file in the same folder and renamed over the file
    once every byte was written and synced to disk. Readers see the old file or the new one, never
    a part: a failed write (a full disk, a size limit, an I/O error) leaves the old file as it was
    and no temporary file behind, and the status says why.

    Written through write() or through streams from createStream(); commit() ends it. Destroyed
    without a successful commit, the temporary file is removed and the target is untouched. */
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

    /** A stream that writes into this file; for writers that take ownership of their stream (an
        audio format writer writes its header when it is deleted, before commit()). It must not
        outlive this object. */
    std::unique_ptr<juce::OutputStream> createStream();

    /** Syncs the content, closes it and renames it over the target. */
    juce::Result commit();

    /** Removes temporary files of the target's own name pattern left by a run that was killed
        while writing; returns how many went. Only call it when no other process writes the file. */
    static int removeStaleTemporaries (const juce::File& target);

private:
    bool flushBuffer();
    bool fail (const juce::String& what, int error);
    void discard();

    const juce::File target;
    juce::File temporary;
    int descriptor = -1;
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
