#pragma once

#include "nimbleworks/packedassets/PackedAssetWriter.h"

#include <filesystem>
#include <string>
#include <vector>

// Gathers the assets to pack, with their names, from a folder or a manifest.
struct AssetCollection
{
    std::vector<nw::packedassets::InputEntry> entries;
    std::string error; // empty on success
};

// Every regular file below the folder, in byte order of their names; a file's name is its path
// relative to the folder with "/" between parts. Hidden files and folders are left out.
AssetCollection collectFolder (const std::filesystem::path& folder);

// A text file with one asset per line, either "path" (the name is the path as written) or
// "name = path"; paths are relative to the manifest's folder. Blank lines and lines starting with
// "#" are skipped. A repeated name is an error: the archive would only ever serve the first.
AssetCollection collectManifest (const std::filesystem::path& manifest);
