#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace KorvaneDigital::BinaryAssetUtilities
{
// Looks up a compiled-in resource table (the one juce_add_binary_data generates) by the original
// file names of its resources. Owns nothing: the table's arrays and functions are static.
class BinaryAssetLoader
{
public:
    using DataLookup = const char* (*) (const char* resourceName, int& dataSizeInBytes);
    using FileNameLookup = const char* (*) (const char* resourceName);
    using ResourceVisitor = std::function<void (const char* resourceName, const char* data, int size,
                                                const juce::String& originalFileName)>;

    BinaryAssetLoader (const char* const* namedResourceList, int count, DataLookup getNamedResource,
                       FileNameLookup getNamedResourceOriginalFilename);
    virtual ~BinaryAssetLoader() = default;

    // The table's identifier for a file name: blanks and dots become "_", hyphens are dropped.
    static juce::String getResourceName (const juce::String& fileName);

    // The resource's bytes as text (UTF-8 unless a byte-order mark says otherwise); empty when
    // the resource is missing or empty.
    juce::String getStringFromAsset (const juce::String& fileName) const;
    // The resource's bytes and size, or null and 0.
    const char* getBinaryDataForFile (const juce::String& fileName, int& size) const;
    // The original file name of a resource identifier, or an empty string.
    juce::String getResourceFilename (const char* resourceName) const;

    // Visits, in table order, every non-empty resource whose original file name starts with the
    // prefix (case-sensitive); an empty prefix visits all of them.
    void iterateResources (const juce::String& fileNamePrefix, ResourceVisitor callback) const;

private:
    const char* const* namedResourceList;
    int count;
    DataLookup getNamedResource;
    FileNameLookup getNamedResourceOriginalFilename;
};
} // namespace KorvaneDigital::BinaryAssetUtilities
