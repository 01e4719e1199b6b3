/*
 * Wraps a generated resource table so that callers can ask for assets by file name. A lookup by
 * name first converts the file name to the table's identifier, then calls the table's data
 * function; text reading builds on that byte lookup. Iteration goes the other way, from
 * identifiers in the list to original file names, and filters on those.
 */
#include "kx_binary_asset_utilities/BinaryAssetLoader.h"

namespace KorvaneDigital::BinaryAssetUtilities
{
// A null list forces the count to 0 and a negative count is raised to 0, so iterateResources never
// indexes a null list.
BinaryAssetLoader::BinaryAssetLoader (const char* const* list, int numResources, DataLookup dataLookup,
                                      FileNameLookup fileNameLookup)
    : namedResourceList (list),
      count (list != nullptr ? juce::jmax (0, numResources) : 0),
      getNamedResource (dataLookup),
      getNamedResourceOriginalFilename (fileNameLookup)
{
}

juce::String BinaryAssetLoader::getResourceName (const juce::String& fileName)
{
    // For example "my-knob 2.png" becomes "myknob_2_png". The mapping is not reversible: "a b.png"
    // and "a_b.png" share one identifier.
    return fileName.replaceCharacter (' ', '_').replaceCharacter ('.', '_').removeCharacters ("-");
}

const char* BinaryAssetLoader::getBinaryDataForFile (const juce::String& fileName, int& size) const
{
    size = 0;

    if (getNamedResource == nullptr)
        return nullptr;

    const auto* data = getNamedResource (getResourceName (fileName).toRawUTF8(), size);

    // Keeps the pair consistent: null comes with size 0 whatever the lookup wrote.
    if (data == nullptr)
        size = 0;

    return data;
}

juce::String BinaryAssetLoader::getStringFromAsset (const juce::String& fileName) const
{
    int size = 0;
    const auto* data = getBinaryDataForFile (fileName, size);

    if (data == nullptr || size <= 0)
        return {};

    return juce::String::createStringFromData (data, size);
}

juce::String BinaryAssetLoader::getResourceFilename (const char* resourceName) const
{
    if (resourceName == nullptr || getNamedResourceOriginalFilename == nullptr)
        return {};

    const auto* original = getNamedResourceOriginalFilename (resourceName);
    return original != nullptr ? juce::String (juce::CharPointer_UTF8 (original)) : juce::String();
}

void BinaryAssetLoader::iterateResources (const juce::String& fileNamePrefix, ResourceVisitor callback) const
{
    if (callback == nullptr || getNamedResource == nullptr)
        return;

    for (int i = 0; i < count; ++i)
    {
        // List entries are already identifiers, so they go to the lookups without getResourceName.
        const auto* resourceName = namedResourceList[i];
        const auto originalFileName = getResourceFilename (resourceName);

        if (originalFileName.isEmpty() || ! originalFileName.startsWith (fileNamePrefix))
            continue;

        int size = 0;
        const auto* data = getNamedResource (resourceName, size);

        if (data != nullptr && size > 0)
            callback (resourceName, data, size, originalFileName);
    }
}
} // namespace KorvaneDigital::BinaryAssetUtilities
