#include "nimbleworks/packedassets/DefaultSource.h"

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
    explicit MappedSource (const juce::File& file)
        : mapping (file, juce::MemoryMappedFile::readOnly, false),
          source ({ static_cast<const std::uint8_t*> (mapping.getData()), mapping.getData() != nullptr ? mapping.getSize() : 0 },
                  compiledInKey(), false)
    {
    }

    juce::MemoryMappedFile mapping;
    PackedAssetSource source;
};

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return file.getFullPathName().isNotEmpty() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

juce::File fileHoldingThisCode()
{
    Dl_info info {};

    if (dladdr (reinterpret_cast<const void*> (&createDefaultSource), &info) == 0 || info.dli_fname == nullptr
        || *info.dli_fname == 0)
        return {};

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

    for (const auto& candidate : { codeFile.getParentDirectory().getSiblingFile ("Resources").getChildFile (archiveFileName),
                                   codeFile.getSiblingFile (archiveFileName) })
        if (isRegularFile (candidate))
            return candidate;

    return {};
}

juce::String describeArchiveDamage (const juce::File& archive, const Key& key)
{
    const auto path = archive.getFullPathName();

    if (! archive.exists())
        return "Its asset archive is missing: " + path;

    if (! isRegularFile (archive))
        return "Its asset archive is not a regular file: " + path;

    const juce::MemoryMappedFile mapping (archive, juce::MemoryMappedFile::readOnly, false);

    if (mapping.getData() == nullptr || mapping.getSize() == 0)
        return "Its asset archive is empty or cannot be read: " + path;

    const PackedAssetSource source ({ static_cast<const std::uint8_t*> (mapping.getData()), mapping.getSize() }, key, true);

    if (! source.isValid())
        return "Its asset archive is damaged (its index does not read): " + path;

    if (const auto damaged = source.countDamagedEntries(); damaged > 0)
        return "Its asset archive is damaged (" + juce::String ((juce::int64) damaged) + " of "
               + juce::String ((juce::int64) source.getNumEntries()) + " files fail their checksum): " + path;

    return {};
}

juce::String describeDefaultArchiveDamage()
{
    static const juce::String description = []
    {
        const auto code = fileHoldingThisCode();
        const auto archive = findArchiveForCodeFile (code);

        if (archive == juce::File())
            return juce::String ("Its asset archive (" + archiveFileName + ") is missing beside ")
                   + code.getParentDirectory().getFullPathName();

        return describeArchiveDamage (archive, compiledInKey());
    }();

    return description;
}

std::shared_ptr<const PackedAssetSource> createDefaultSource()
{
    static const std::shared_ptr<const PackedAssetSource> source = []() -> std::shared_ptr<const PackedAssetSource> {
        const juce::String path = nw_source_ownBundleResourcesPak();

        if (path.isEmpty())
            return {};

        auto mapped = std::make_shared<const MappedSource> (juce::File (path));
        return { mapped, &mapped->source };
    }();

    return source;
}
} // namespace nw::packedassets

juce::String nw_source_ownBundleResourcesPak()
{
    const auto archive = nw::packedassets::findArchiveForCodeFile (nw::packedassets::fileHoldingThisCode());
    return archive.existsAsFile() ? archive.getFullPathName() : juce::String();
}
