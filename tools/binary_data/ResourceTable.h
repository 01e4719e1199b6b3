#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tonewick::binarydata
{
/** One entry of the resource manifest, with the file found for it (empty path: not present). */
struct ResourceEntry
{
    std::string identifier;
    std::string fileName;
    std::string path;

    bool isPresent() const { return ! path.empty(); }
};

/** The identifier a file name gets in the table: blanks and full stops become underscores,
    every other character that is not a letter, digit or underscore is dropped. */
std::string identifierForFileName (const std::string& fileName);

/** The lookup hash: h = 31 h + c over the name's bytes, each taken as a signed 8-bit value,
    wrapping modulo 2^32. */
std::uint32_t hashResourceName (const std::string& name);

/** Reads the resolved list written by the build: one line per resource, tab-separated
    identifier, file name and path (the path empty when the file is missing). */
std::vector<ResourceEntry> readResolvedList (const std::string& listPath);

/** Problems that make a table unusable: identifiers that break the naming rule, repeat, or
    share a hash (the lookup switches on it), or hash to the value of the empty name.
    Returns one message per problem; empty when the table is sound. */
std::vector<std::string> findTableProblems (const std::vector<ResourceEntry>& entries);
} // namespace tonewick::binarydata
