#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

namespace kx
{
/** What saving to a path would write, looked at before anything is written, so a save keeps the
    file what it is. Links are followed to the file they lead to (a chain too, and one whose
    file is not there yet); that file's folder is where a save writes. A file is written only
    when its permission bits let this process write it and its folder (which takes the new
    file or a copy of the old one): root is held to the bits as well, so a 0444 file is
    read-only for everybody. Looks, never opens. */
class SaveTarget
{
public:
    enum class Way
    {
        refused,       ///< getRefusal() says why
        create,        ///< nothing there yet: a new file
        replace,       ///< a new file renamed over the old one
        rewriteInPlace ///< the old file given the new content, since other names share it
    };

    static SaveTarget inspect (const juce::File& requested);

    Way getWay() const noexcept { return way; }
    bool isRefused() const noexcept { return way == Way::refused; }
    /** Why it cannot be saved, in words for the user ("the file is read-only: ..."); empty
        unless refused. */
    const juce::String& getRefusal() const noexcept { return refusal; }

    const juce::File& getRequested() const noexcept { return requested; }
    /** The file a save writes: the requested one, or where its links lead (its folder without
        links). Empty when the links could not be followed. */
    const juce::File& getFile() const noexcept { return file; }
    /** The file there now (mode, owner, group, number of names); for replace and rewriteInPlace. */
    const struct stat& getExisting() const noexcept { return existing; }

    /** The path as a message names it: the requested path, and where it leads when it is a link. */
    juce::String describe() const;

    /** Whether the permission bits let this process write the path (which `info` describes): a
        file or folder without any write bit is read-only for root too. */
    static bool permissionsAllowWriting (const juce::File& path, const struct stat& info);

    /** What stands at a path in words for the user ("a folder", "a named pipe (FIFO)"). */
    static juce::String describeKind (mode_t mode);

private:
    SaveTarget() = default;
    void refuse (const juce::String& why);

    Way way = Way::refused;
    juce::String refusal;
    juce::File requested, file;
    struct stat existing {};
};
} // namespace kx
