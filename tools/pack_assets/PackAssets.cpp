// pack_assets --output <assets.pak> (--folder <dir> | --manifest <file>) [--decode-images]
// Writes the enciphered asset archive that the plug-in's skins are read from. With
// --decode-images every PNG is stored as its decoded pixels (zstd-compressed), which the skin
// loader reads many times faster than it decodes a PNG.

#include "AssetCollection.h"
#include "DecodedImages.h"

#include "nimbleworks/packedassets/AssetKey.h"
#include "nimbleworks/packedassets/PackedAssetWriter.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string_view>

namespace fs = std::filesystem;

namespace
{
// Returns 2, which tells a wrong command line from the 1 that main returns when packing fails.
// --help prints the same text but exits with 0.
int usage()
{
    std::cerr << "usage: pack_assets --output <assets.pak> (--folder <dir> | --manifest <file>) [--decode-images]\n";
    return 2;
}

// Writes beside the target and renames, so a build never leaves a half-written archive.
bool writeArchive (const fs::path& target, const std::vector<std::uint8_t>& bytes, std::string& error)
{
    std::error_code ec;
    // The error code is not looked at here: if the folder could not be made, opening the temporary
    // file fails and is reported below.
    if (target.has_parent_path())
        fs::create_directories (target.parent_path(), ec);

    // "assets.pak" becomes "assets.pak.tmp" in the same folder, so the rename does not have to
    // cross file systems.
    const auto temporary = fs::path (target.string() + ".tmp");
    {
        std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
        // Closed before the check, so that errors from flushing the last bytes count too. A file
        // that never opened is caught by the same check.
        out.close();

        if (! out)
        {
            fs::remove (temporary, ec);
            error = "cannot write " + temporary.string();
            return false;
        }
    }

    // Replaces an existing archive in one step; until then the old one stays in place.
    fs::rename (temporary, target, ec);
    if (ec)
    {
        fs::remove (temporary, ec);
        error = "cannot replace " + target.string() + ": " + ec.message();
        return false;
    }

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    fs::path output, folder, manifest;
    bool decodeImages = false;

    for (int i = 1; i < argc; ++i)
    {
        const std::string_view arg (argv[i]);

        if (arg == "--help" || arg == "-h")
        {
            usage();
            return 0;
        }

        if (arg == "--decode-images")
        {
            decodeImages = true;
            continue;
        }

        // The options left all take a value. Checking here keeps every ++i below within argv.
        if (i + 1 >= argc)
            return usage();

        if (arg == "--output")
            output = argv[++i];
        else if (arg == "--folder")
            folder = argv[++i];
        else if (arg == "--manifest")
            manifest = argv[++i];
        else
            return usage();
    }

    // The two are equal when both or neither were given; exactly one source is required.
    if (output.empty() || folder.empty() == manifest.empty())
        return usage();

    auto collection = folder.empty() ? collectManifest (manifest) : collectFolder (folder);

    if (! collection.error.empty())
    {
        std::cerr << "pack_assets: " << collection.error << "\n";
        return 1;
    }

    if (decodeImages)
    {
        // Only the bytes are exchanged: a decoded entry keeps its ".png" name, so the name alone
        // does not tell which form is stored.
        for (auto& entry : collection.entries)
        {
            if (! isPngName (entry.name))
                continue;

            std::string error;
            auto decoded = decodedImageFromPng (entry.bytes, error);

            // A successful result holds at least the image header, so empty can only mean failure.
            // One unreadable PNG stops the whole run.
            if (decoded.empty())
            {
                std::cerr << "pack_assets: " << entry.name << ": " << error << "\n";
                return 1;
            }

            entry.bytes = std::move (decoded);
        }
    }

    const auto archive = nw::packedassets::pack (collection.entries, nw::packedassets::compiledInKey());

    if (archive.empty())
    {
        std::cerr << "pack_assets: the assets could not be packed\n";
        return 1;
    }

    // Reached only when every asset was collected, converted and packed, so an earlier failure
    // leaves the existing archive untouched.
    if (std::string error; ! writeArchive (output, archive, error))
    {
        std::cerr << "pack_assets: " << error << "\n";
        return 1;
    }

    std::cout << "pack_assets: " << collection.entries.size() << " assets, " << archive.size() << " bytes -> "
              << output.string() << "\n";
    return 0;
}
