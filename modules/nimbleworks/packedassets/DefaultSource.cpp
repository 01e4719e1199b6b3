/*
 * Finds the archive that belongs to the running binary, maps it into memory and shares one source
 * over it. The search starts at fileHoldingThisCode, goes through findArchiveForCodeFile and ends
 * in a MappedSource that createDefaultSource keeps in a static. The describe functions look in the
 * same places but open a mapping of their own and return text instead of a source.
 * createDefaultSource and describeDefaultArchiveDamage each work out their result once, so an
 * archive put in place later goes unnoticed.
 */
#include "nimbleworks/packedassets/DefaultSource.h"

#include <array>

#include <dlfcn.h>
#include <sys/stat.h>

namespace nw::packedassets
{
namespace
{
const juce::String archiveFileName { "assets.pak" };

// Keeps the mapping alive exactly as long as the source that views it.
struct MappedSource
{
    // A failed mapping gives a null pointer with size 0, which the source rejects as shorter than
    // a header.
    explicit MappedSource (const juce::File& file)
        : mapping (file, juce::MemoryMappedFile::readOnly, false),
          source ({ static_cast<const std::uint8_t*> (mapping.getData()), mapping.getData() != nullptr ? mapping.getSize() : 0 },
                  compiledInKey(), false)
    {
    }

    // Must stay declared before `source`: members are initialised in this order and destroyed in
    // reverse, so the bytes exist for as long as the source does.
    juce::MemoryMappedFile mapping;
    PackedAssetSource source;
};

bool isRegularFile (const juce::File& file)
{
    // stat follows symbolic links, so a link to a regular file passes too. It does not open the
    // file, so a pipe cannot block here.
    struct stat info {};
    return file.getFullPathName().isNotEmpty() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

// What stands where the archive should be and is no regular file, in words for the user.
juce::String describeKindInPlace (const juce::File& file)
{
    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return "missing";

    if (S_ISDIR (info.st_mode))
        return "a folder, not a file";

    if (S_ISFIFO (info.st_mode))
        return "a named pipe (FIFO), not a file";

    if (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode))
        return "a device, not a file";

    if (S_ISSOCK (info.st_mode))
        return "a socket, not a file";

    return "not a regular file";
}

// Where the archive may be, for the file that holds the running code, in the order looked at.
std::array<juce::File, 2> archiveCandidatesFor (const juce::File& codeFile)
{
    // For code at X/Contents/MacOS/Plug these are X/Contents/Resources/assets.pak and
    // X/Contents/MacOS/assets.pak.
    return { codeFile.getParentDirectory().getSiblingFile ("Resources").getChildFile (archiveFileName),
             codeFile.getSiblingFile (archiveFileName) };
}

juce::File fileHoldingThisCode()
{
    Dl_info info {};

    // dladdr names the loaded module that contains the given address, so a plug-in finds its own
    // binary and not the host's.
    if (dladdr (reinterpret_cast<const void*> (&createDefaultSource), &info) == 0 || info.dli_fname == nullptr
        || *info.dli_fname == 0)
        return {};

    // The reported name may be relative; getChildFile resolves it against the working directory
    // and takes an absolute path as it is.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (info.dli_fname));

    // For the main program the loader may report only its invocation name.
    return file.existsAsFile() ? file : juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}
} // namespace

std::shared_ptr<const PackedAssetSource> createSourceFromSpan (std::span<const std::uint8_t> archive, const Key& key)
{
    return std::make_shared<const PackedAssetSource> (archive, key, false);
}

juce::File findArchiveForCodeFile (const juce::File& codeFile)
{
    if (codeFile == juce::File())
        return {};

    for (const auto& candidate : archiveCandidatesFor (codeFile))
        if (isRegularFile (candidate))
            return candidate;

    return {};
}

juce::String describeArchiveDamage (const juce::File& archive, const Key& key)
{
    const auto path = archive.getFullPathName();

    // Tested before mapping, so a pipe or device is described without being opened.
    if (! isRegularFile (archive))
        return "Its asset archive is " + describeKindInPlace (archive) + ": " + path;

    const juce::MemoryMappedFile mapping (archive, juce::MemoryMappedFile::readOnly, false);

    if (mapping.getData() == nullptr || mapping.getSize() == 0)
        return "Its asset archive is empty or cannot be read: " + path;

    const PackedAssetSource source ({ static_cast<const std::uint8_t*> (mapping.getData()), mapping.getSize() }, key, true);

    if (! source.isValid())
        return "Its asset archive is damaged (its index does not read): " + path;

    // The count covers distinct names, since entries are kept in a map by name.
    if (const auto damaged = source.countDamagedEntries(); damaged > 0)
        return "Its asset archive is damaged (" + juce::String ((juce::int64) damaged) + " of "
               + juce::String ((juce::int64) source.getNumEntries()) + " files fail their checksum): " + path;

    return {};
}

juce::String describeArchiveDamageForCodeFile (const juce::File& codeFile, const Key& key)
{
    if (const auto archive = findArchiveForCodeFile (codeFile); archive != juce::File())
        return describeArchiveDamage (archive, key);

    // Something else under the archive's name is said for what it is, not taken for nothing.
    for (const auto& candidate : archiveCandidatesFor (codeFile))
    {
        struct stat info {};

        // Reached only when no candidate was a regular file, so what stat finds here is normally a
        // folder, a pipe or the like, and describeArchiveDamage names its kind.
        if (codeFile != juce::File() && ::stat (candidate.getFullPathName().toRawUTF8(), &info) == 0)
            return describeArchiveDamage (candidate, key);
    }

    return juce::String ("Its asset archive (" + archiveFileName + ") is missing beside ") + codeFile.getParentDirectory().getFullPathName();
}

juce::String describeDefaultArchiveDamage()
{
    static const juce::String description = describeArchiveDamageForCodeFile (fileHoldingThisCode(), compiledInKey());
    return description;
}

std::shared_ptr<const PackedAssetSource> createDefaultSource()
{
    static const std::shared_ptr<const PackedAssetSource> source = []() -> std::shared_ptr<const PackedAssetSource> {
        const juce::String path = nw_source_ownBundleResourcesPak();

        // The empty pointer is remembered like a real one, so a failed search is not repeated.
        if (path.isEmpty())
            return {};

        auto mapped = std::make_shared<const MappedSource> (juce::File (path));
        // Points at the source but shares ownership of the whole MappedSource, so the mapping
        // lives until the last holder lets go.
        return { mapped, &mapped->source };
    }();

    return source;
}
} // namespace nw::packedassets

juce::String nw_source_ownBundleResourcesPak()
{
    const auto archive = nw::packedassets::findArchiveForCodeFile (nw::packedassets::fileHoldingThisCode());
    // Turns the empty File of a failed search into the empty string that createDefaultSource tests
    // for.
    return archive.existsAsFile() ? archive.getFullPathName() : juce::String();
}
