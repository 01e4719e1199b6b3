#include "KX_core/settings/FileKind.h"

#include "atomic_file/SaveTarget.h"

#include <sys/stat.h>

namespace kx
{
juce::String describeNonRegularFile (const juce::File& file)
{
    struct stat info {};

    if (file.getFullPathName().isEmpty() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || S_ISREG (info.st_mode))
        return {};

    return SaveTarget::describeKind (info.st_mode);
}

juce::String describeWhyNotWritable (const juce::File& file)
{
    if (const auto kind = describeNonRegularFile (file); kind.isNotEmpty())
        return "it is " + kind + ", not a file";

    // A missing folder between is created on saving: the nearest existing folder above decides.
    if (! file.getParentDirectory().exists())
    {
        for (auto folder = file.getParentDirectory(); folder != folder.getParentDirectory(); folder = folder.getParentDirectory())
        {
            struct stat info {};

            if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0)
                continue;

            if (! S_ISDIR (info.st_mode))
                return folder.getFullPathName() + " is a file, not a folder";

            if (! SaveTarget::permissionsAllowWriting (folder, info))
                return "the folder " + folder.getFullPathName() + " is not writable";

            break;
        }

        return {};
    }

    return SaveTarget::inspect (file).getRefusal();
}
} // namespace kx
