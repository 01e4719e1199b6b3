#pragma once

#include "nimbleworks/packedassets/AssetKey.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nw::packedassets
{
// Read-only view of an enciphered asset archive (see PackedAssetFormat.h). The header and index
// are checked and read once, in the constructor; any fault there (short file, wrong magic or
// version, an index or a record reaching past the file) leaves the source invalid and it serves
// nothing. Lookups never throw. getBytes may be called from any number of threads at once.
class PackedAssetSource
{
public:
    struct Entry
    {
        std::uint64_t ordinal = 0;
        std::uint64_t offset = 0;
        std::uint64_t storedSize = 0;
        std::uint64_t originalSize = 0;
        std::uint32_t crc = 0;
    };

    // The bytes are not copied and must outlive the source.
    PackedAssetSource (std::span<const std::uint8_t> archive, const Key& key, bool verifyCrc);

    bool isValid() const { return valid; }

    std::size_t getNumEntries() const { return entries.size(); }

    // How many entries' plain bytes fail their CRC, whether or not lookups verify it. Reads the
    // whole archive: meant for a one-off check, not for every lookup.
    std::size_t countDamagedEntries() const;

    // The plain bytes of the asset of exactly this name (case-sensitive), or nothing when it is
    // absent, the source is invalid, or verification is on and the CRC does not match.
    std::optional<std::vector<std::uint8_t>> getBytes (std::string_view name) const;

    // The calling form of the compiled-in resource table: the asset's bytes and their count, or
    // null and 0. The bytes stay valid for the source's lifetime.
    const char* getNamedResource (const char* name, int& size) const;

private:
    bool readIndex (std::span<const std::uint8_t> index, std::uint32_t entryCount);
    bool liesInDataArea (std::uint64_t offset, std::uint64_t size) const;

    std::span<const std::uint8_t> archive;
    Key key;
    bool valid = false;
    bool verifyCrc = false;
    std::uint64_t dataStart = 0;
    std::unordered_map<std::string, Entry> entries;

    mutable std::mutex cacheLock;
    mutable std::unordered_map<std::string, std::vector<std::uint8_t>> namedResourceCache;
};
} // namespace nw::packedassets
