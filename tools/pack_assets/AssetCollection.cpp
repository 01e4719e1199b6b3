/*
 * Turns a folder or a manifest into named blocks of bytes held in memory. Both entry points reduce
 * their input to a list of name and path pairs and pass it to load, which checks the names and
 * reads the files in list order. The first problem found ends the work and is put into words in
 * the result's error. Entries read before it may still be in the result, so a caller has to look
 * at error before using them.
 */
#include "AssetCollection.h"

#include "nimbleworks/packedassets/PackedAssetFormat.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace
{
// Also strips "\r", so a manifest with Windows line endings reads the same. Text of nothing but
// blanks becomes empty.
std::string trim (const std::string& s)
{
    const auto first = s.find_first_not_of (" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of (" \t\r\n");
    // For "  ab " first is 2 and last is 3, which gives a length of 2.
    return s.substr (first, last - first + 1);
}

bool readFile (const fs::path& path, std::vector<std::uint8_t>& bytes, std::string& error)
{
    std::ifstream in (path, std::ios::binary);

    if (! in)
    {
        error = "cannot open " + path.string();
        return false;
    }

    bytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());

    if (in.bad())
    {
        error = "cannot read " + path.string();
        return false;
    }

    return true;
}

AssetCollection load (const std::vector<std::pair<std::string, fs::path>>& sources)
{
    AssetCollection result;
    std::set<std::string> names;

    for (const auto& [name, path] : sources)
    {
        // size() counts bytes, not characters, so accented letters in UTF-8 use up more of the
        // limit.
        if (name.empty() || name.size() > nw::packedassets::fmt::kMaxNameLength)
        {
            result.error = "asset name of " + path.string() + " is empty or longer than 65535 bytes";
            return result;
        }

        // insert reports false in second when the name is already in the set.
        if (! names.insert (name).second)
        {
            result.error = "asset name \"" + name + "\" appears twice";
            return result;
        }

        // With an error code a path that cannot be examined counts as not a file instead of
        // throwing.
        std::error_code ec;
        if (! fs::is_regular_file (path, ec))
        {
            result.error = path.string() + " is not a file";
            return result;
        }

        nw::packedassets::InputEntry entry { name, {} };
        if (! readFile (path, entry.bytes, result.error))
            return result;

        result.entries.push_back (std::move (entry));
    }

    return result;
}
} // namespace

AssetCollection collectFolder (const fs::path& folder)
{
    std::error_code ec;

    if (! fs::is_directory (folder, ec))
        return { {}, folder.string() + " is not a folder" };

    std::vector<std::pair<std::string, fs::path>> sources;
    // If the folder cannot be opened, the iterator equals end and ec is set, so the loop is
    // skipped and the error reported after it.
    fs::recursive_directory_iterator it (folder, fs::directory_options::none, ec), end;

    for (; ! ec && it != end; it.increment (ec))
    {
        const auto name = it->path().filename().string();

        if (! name.empty() && name.front() == '.')
        {
            // Has to happen before the increment. Only the last part of a path is tested for the
            // dot, so without this the files inside ".git" would be collected.
            if (it->is_directory (ec))
                it.disable_recursion_pending();
            continue;
        }

        if (it->is_regular_file (ec))
            sources.emplace_back (fs::relative (it->path(), folder).generic_string(), it->path());
    }

    // A failed increment ends the loop early; this keeps a partial listing from passing as the
    // whole folder.
    if (ec)
        return { {}, "cannot list " + folder.string() + ": " + ec.message() };

    // Directory iteration has no specified order; sorting makes the list the same on every run.
    // "B.png" comes before "a.png".
    std::sort (sources.begin(), sources.end());
    return load (sources);
}

AssetCollection collectManifest (const fs::path& manifest)
{
    std::ifstream in (manifest);

    if (! in)
        return { {}, "cannot open manifest " + manifest.string() };

    const auto base = manifest.parent_path();
    std::vector<std::pair<std::string, fs::path>> sources;
    std::string line;

    // Counts skipped lines too, so the number in an error message matches the one in an editor.
    for (int lineNumber = 1; std::getline (in, line); ++lineNumber)
    {
        line = trim (line);

        if (line.empty() || line.front() == '#')
            continue;

        std::string name = line, path = line;

        // Padded, so that a side left empty ("= path", "name =") is still seen as a separator.
        if (const auto padded = " " + line + " "; padded.find (" = ") != std::string::npos)
        {
            // "logo = img/a.png" is padded to " logo = img/a.png ": the separator is at 5, the
            // name is what precedes it and the path starts at 8. The first separator counts, and
            // "a=b.png" without spaces stays a plain path.
            const auto separator = padded.find (" = ");
            name = trim (padded.substr (0, separator));
            path = trim (padded.substr (separator + 3));
        }

        if (name.empty() || path.empty())
            return { {}, manifest.string() + ":" + std::to_string (lineNumber) + ": expected \"path\" or \"name = path\"" };

        // An absolute path replaces the base when joined with "/", so it is used as it stands.
        sources.emplace_back (name, base / path);
    }

    return load (sources);
}
