#include "KX_core/settings/FileKind.h"

#include <sys/stat.h>

namespace kx
{
juce::String describeNonRegularFile (const juce::File& file)
{
    struct stat info {};

    if (file.getFullPathName().isEmpty() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || S_ISREG (info.st_mode))
        return {};

    if (S_ISDIR (info.st_mode))
        return "a folder";

    if (S_ISFIFO (info.st_mode))
        return "a named pipe (FIFO)";

    if (S_ISSOCK (info.st_mode))
        return "a socket";

    if (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode))
        return "a device";

    return "something other than a file";
}

juce::String describeWhyNotWritable (const juce::File& file)
{
    if (const auto kind = describeNonRegularFile (file); kind.isNotEmpty())
        return "it is " + kind + ", not a file";

    // The nearest existing folder above decides: a missing one between is created on saving.
    for (auto folder = file.getParentDirectory(); folder != folder.getParentDirectory(); folder = folder.getParentDirectory())
    {
        if (! folder.exists())
            continue;

        if (! folder.isDirectory())
            return folder.getFullPathName() + " is a file, not a folder";

        if (! folder.hasWriteAccess())
            return "the folder " + folder.getFullPathName() + " cannot be written";

        break;
    }

    return {};
}
} // namespace kx
