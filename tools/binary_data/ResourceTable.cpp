/*
 * Reads the resolved resource list into entries and checks whether they can share one lookup
 * table. The naming rule and the hash are separate functions, and findTableProblems applies both
 * to every entry, collecting messages instead of stopping at the first. An unreadable or malformed
 * list throws, whereas a questionable entry is only reported.
 */
#include "ResourceTable.h"

#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

namespace tonewick::binarydata
{
std::string identifierForFileName (const std::string& fileName)
{
    std::string identifier;

    for (const char c : fileName)
    {
        // Explicit ASCII ranges keep the result independent of the locale and drop every byte of a
        // multi-byte character. "my clip-2.wav" becomes "my_clip2_wav".
        const bool isAsciiLetterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');

        if (c == ' ' || c == '.')
            identifier += '_';
        else if (isAsciiLetterOrDigit || c == '_')
            identifier += c;
    }

    return identifier;
}

std::uint32_t hashResourceName (const std::string& name)
{
    std::uint32_t hash = 0;

    // Plain char is signed on some platforms and not on others, so the cast fixes byte 0xE9 as -23
    // everywhere. Unsigned arithmetic makes the wrap well defined; "ab" gives 31 * 97 + 98 = 3105.
    for (const char c : name)
        hash = 31u * hash + static_cast<std::uint32_t> (static_cast<std::int32_t> (static_cast<signed char> (c)));

    return hash;
}

static std::vector<std::string> splitTabs (const std::string& line)
{
    // Starting with one field keeps empty ones: a line ending in a tab still gives three fields,
    // the last being an empty path.
    std::vector<std::string> fields (1);

    for (const char c : line)
    {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }

    return fields;
}

std::vector<ResourceEntry> readResolvedList (const std::string& listPath)
{
    std::ifstream in (listPath);

    if (! in)
        throw std::runtime_error ("cannot read the resource list " + listPath);

    std::vector<ResourceEntry> entries;
    std::string line;

    while (std::getline (in, line))
    {
        if (! line.empty() && line.back() == '\r') // a list saved with CRLF line ends
            line.pop_back();

        if (line.empty())
            continue;

        const auto fields = splitTabs (line);

        if (fields.size() != 3)
            throw std::runtime_error ("malformed line in " + listPath + ": " + line);

        entries.push_back ({ fields[0], fields[1], fields[2] });
    }

    return entries;
}

std::vector<std::string> findTableProblems (const std::vector<ResourceEntry>& entries)
{
    std::vector<std::string> problems;
    std::set<std::string> identifiers;
    std::map<std::uint32_t, std::string> identifierByHash;

    for (const auto& entry : entries)
    {
        // An empty identifier is reported here and again below, since its hash is 0.
        if (entry.identifier.empty() || (entry.identifier[0] >= '0' && entry.identifier[0] <= '9'))
            problems.push_back ("\"" + entry.identifier + "\" is not a usable C++ identifier");

        if (identifierForFileName (entry.fileName) != entry.identifier)
            problems.push_back ("\"" + entry.fileName + "\" gives the identifier " + identifierForFileName (entry.fileName)
                                + ", not " + entry.identifier);

        if (! identifiers.insert (entry.identifier).second)
            problems.push_back (entry.identifier + " is listed twice");

        const auto hash = hashResourceName (entry.identifier);

        if (hash == 0)
            problems.push_back (entry.identifier + " hashes to 0, the hash of the empty name");

        const auto [existing, inserted] = identifierByHash.emplace (hash, entry.identifier);

        // A repeated identifier meets its own hash, so it is left to the duplicate check above.
        if (! inserted && existing->second != entry.identifier)
            problems.push_back (entry.identifier + " and " + existing->second + " share the hash " + std::to_string (hash));
    }

    return problems;
}
} // namespace tonewick::binarydata
