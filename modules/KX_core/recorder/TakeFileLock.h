#pragma once

#include <juce_core/juce_core.h>

/** An exclusive hold on the take file, so that two running copies of the application (one per
    display is allowed) never record into the same file or offer each other's take. It is the
    kernel's lock on an open file (flock): a second open file is refused while the first holds
    it, also inside one process, and the lock goes with the process however it ends.

    The hold is on the file the name stood for when it was taken: once that file is deleted (the
    take saved or thrown away), taking the lock again holds the new file of that name. */
class TakeFileLock
{
public:
    enum class Outcome
    {
        held,            ///< this object holds the lock on the file the name stands for
        heldElsewhere,   ///< another open file holds it: another copy of the application
        missing,         ///< no such file, and none was to be made
        unavailable      ///< the file cannot be opened or the file system has no locks
    };

    TakeFileLock() = default;
    ~TakeFileLock();

    /** Takes (or keeps) the lock on file, making the file empty first when it does not exist and
        createIfMissing is set. Never waits. */
    Outcome acquire (const juce::File& file, bool createIfMissing);
    void release();
    bool isHeld() const noexcept { return descriptor >= 0; }

private:
    bool holdsTheFileNamed (const juce::File&) const;

    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (TakeFileLock)
};
