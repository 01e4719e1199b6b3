/*
 * Builds a whole archive in memory. One pass enciphers the payloads into the data area and
 * collects their records; the index is then written from those records, enciphered, and placed
 * between header and data. An empty result means failure, since even an archive without entries
 * has a header.
 */
#include "nimbleworks/packedassets/PackedAssetWriter.h"

#include "nimbleworks/packedassets/AesCtr.h"
#include "nimbleworks/packedassets/Crc32.h"
#include "nimbleworks/packedassets/PackedAssetFormat.h"

#include <limits>

namespace nw::packedassets
{
std::vector<std::uint8_t> pack (const std::vector<InputEntry>& entries, const Key& key)
{
    if (entries.size() > std::numeric_limits<std::uint32_t>::max())
        return {};

    std::vector<std::uint8_t> data;
    std::vector<fmt::EntryMeta> records;
    records.reserve (entries.size());

    for (std::size_t ordinal = 0; ordinal < entries.size(); ++ordinal)
    {
        const auto& entry = entries[ordinal];

        if (entry.name.size() > fmt::kMaxNameLength)
            return {};

        // Taken before appending: payloads of 10 and 4 bytes get offsets 0 and 10.
        const auto offset = data.size();
        data.insert (data.end(), entry.bytes.begin(), entry.bytes.end());

        // Enciphers only the bytes just appended, with the ordinal the reader will count for this
        // record.
        if (! aesCtrXcrypt (key, ordinal, std::span (data).subspan (offset)))
            return {};

        // The CRC comes from the plain input, not the enciphered copy. Counter mode keeps the
        // length, so both sizes are equal.
        records.push_back ({ entry.name, offset, entry.bytes.size(), entry.bytes.size(), crc32 (entry.bytes) });
    }

    std::vector<std::uint8_t> index;
    for (const auto& r : records)
    {
        fmt::writeU16 (index, std::uint16_t (r.name.size()));
        index.insert (index.end(), r.name.begin(), r.name.end());
        fmt::writeU64 (index, r.offset);
        fmt::writeU64 (index, r.storedSize);
        fmt::writeU64 (index, r.originalSize);
        fmt::writeU32 (index, r.crc);
    }

    // The header stores the index length in 32 bits.
    if (index.size() > std::numeric_limits<std::uint32_t>::max() || ! aesCtrXcrypt (key, fmt::kIndexNonce, index))
        return {};

    std::vector<std::uint8_t> archive (fmt::kMagic.begin(), fmt::kMagic.end());
    archive.reserve (fmt::kHeaderSize + index.size() + data.size());
    fmt::writeU32 (archive, fmt::kVersion);
    fmt::writeU32 (archive, 0); // reserved
    fmt::writeU32 (archive, std::uint32_t (entries.size()));
    fmt::writeU32 (archive, std::uint32_t (index.size()));
    archive.insert (archive.end(), index.begin(), index.end());
    archive.insert (archive.end(), data.begin(), data.end());
    return archive;
}
} // namespace nw::packedassets
