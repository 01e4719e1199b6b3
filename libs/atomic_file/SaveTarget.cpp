#include "atomic_file/SaveTarget.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace kx
{
namespace
{
// As many as the kernel follows in one path.
constexpr int maximumLinks = 40;

std::string folderOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? std::string (".") : slash == 0 ? std::string ("/") : path.substr (0, slash);
}

std::string nameOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

bool isOnReadOnlyFileSystem (const juce::File& file)
{
    return ::access (file.getFullPathName().toRawUTF8(), W_OK) != 0 && errno == EROFS;
}

juce::String toString (const std::string& s) { return juce::String::fromUTF8 (s.c_str(), (int) s.size()); }

/** Follows links as the kernel does: a relative link from the folder holding it, and nothing
    tidied on the way (a ".." after a linked folder is that folder's parent). Returns the path
    of the first thing that is not a link, or of nothing; sets error when it cannot. */
std::string followLinks (std::string path, bool& isLink, int& error)
{
    isLink = false;

    for (int hop = 0; hop <= maximumLinks; ++hop)
    {
        struct stat info {};

        if (::lstat (path.c_str(), &info) != 0)
        {
            // Nothing there, or a file in place of a folder: the folder's check says which.
            if (errno != ENOENT && errno != ENOTDIR)
                error = errno;

            return path;
        }

        if (! S_ISLNK (info.st_mode))
            return path;

        std::string destination (PATH_MAX, '\0');
        const auto length = ::readlink (path.c_str(), destination.data(), destination.size());

        if (length < 0 || (size_t) length >= destination.size())
        {
            error = length < 0 ? errno : ENAMETOOLONG;
            return path;
        }

        destination.resize ((size_t) length);
        isLink = true;
        path = ! destination.empty() && destination.front() == '/' ? destination : folderOf (path) + "/" + destination;
    }

    error = ELOOP;
    return path;
}
} // namespace

bool SaveTarget::permissionsAllowWriting (const juce::File& path, const struct stat& info)
{
    if (::faccessat (AT_FDCWD, path.getFullPathName().toRawUTF8(), W_OK, AT_EACCESS) != 0)
        return false;

    return ::geteuid() != 0 || (info.st_mode & 0222) != 0;
}

juce::String SaveTarget::describeKind (mode_t mode)
{
    if (S_ISREG (mode))
        return "a file";

    if (S_ISDIR (mode))
        return "a folder";

    if (S_ISFIFO (mode))
        return "a named pipe (FIFO)";

    if (S_ISSOCK (mode))
        return "a socket";

    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "a device";

    return "something other than a file";
}

juce::String SaveTarget::describe() const
{
    if (file == juce::File() || file == requested)
        return requested.getFullPathName();

    return requested.getFullPathName() + " (a link to " + file.getFullPathName() + ")";
}

void SaveTarget::refuse (const juce::String& why)
{
    way = Way::refused;
    refusal = why;
}

SaveTarget SaveTarget::inspect (const juce::File& requestedFile)
{
    SaveTarget target;
    target.requested = requestedFile;

    if (requestedFile == juce::File())
    {
        target.refuse ("no file was given");
        return target;
    }

    bool isLink = false;
    int error = 0;
    const auto path = followLinks (requestedFile.getFullPathName().toStdString(), isLink, error);

    if (error != 0)
    {
        target.refuse (isLink ? "its links cannot be followed (" + juce::String (std::strerror (error)) + ")"
                              : "it cannot be looked at (" + juce::String (std::strerror (error)) + ")");
        return target;
    }

    // The folder as the kernel finds it, so the new file and the rename stay inside it.
    const auto folderPath = folderOf (path);
    const auto name = nameOf (path);
    struct stat folderInfo {};
    const auto folderShown = isLink ? toString (folderPath) : requestedFile.getParentDirectory().getFullPathName();

    if (::stat (folderPath.c_str(), &folderInfo) != 0)
    {
        target.refuse (errno == ENOTDIR ? "a file stands in the path of its folder " + folderShown
                                        : "the folder " + folderShown + " does not exist");
        return target;
    }

    if (! S_ISDIR (folderInfo.st_mode))
    {
        target.refuse (folderShown + " is a file, not a folder");
        return target;
    }

    char* canonical = ::realpath (folderPath.c_str(), nullptr);

    if (canonical == nullptr)
    {
        target.refuse ("its folder " + folderShown + " cannot be looked at (" + juce::String (std::strerror (errno)) + ")");
        return target;
    }

    const juce::File folder (juce::String::fromUTF8 (canonical));
    std::free (canonical);
    target.file = isLink ? folder.getChildFile (toString (name)) : requestedFile;

    const auto folderWritable = permissionsAllowWriting (folder, folderInfo);
    const auto folderNamed = isLink ? folder.getFullPathName() : folderShown;

    if (::lstat (target.file.getFullPathName().toRawUTF8(), &target.existing) != 0)
    {
        if (errno != ENOENT)
            target.refuse ("it cannot be looked at (" + juce::String (std::strerror (errno)) + ")");
        else if (! folderWritable)
            target.refuse ("its folder " + folderNamed + " is not writable");
        else
            target.way = Way::create;

        return target;
    }

    if (! S_ISREG (target.existing.st_mode))
    {
        target.refuse ("it is " + describeKind (target.existing.st_mode) + ", not a file");
        return target;
    }

    if (! permissionsAllowWriting (target.file, target.existing))
    {
        const auto theFile = isLink ? "the file it links to, " + target.file.getFullPathName() + "," : juce::String ("the file");
        target.refuse (isOnReadOnlyFileSystem (target.file) ? theFile + " is on a read-only file system"
                                                            : theFile + " is read-only: its permissions do not let it be written");
        return target;
    }

    // The new content goes beside the file first (and, for a file rewritten in place, a copy of
    // the old): without the folder there is no safe way to save it.
    if (! folderWritable)
    {
        target.refuse ("its folder " + folderNamed + " is not writable, and a save writes the new file beside the old one first");
        return target;
    }

    target.way = target.existing.st_nlink > 1 ? Way::rewriteInPlace : Way::replace;
    return target;
}
} // namespace kx
