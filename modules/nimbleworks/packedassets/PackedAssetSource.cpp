/*
 * Opens an archive held in memory and deciphers assets from it on demand. The constructor checks
 * the header, deciphers a copy of the index and has readIndex fill the entry map; after that only
 * the cache of getNamedResource changes. getBytes finds a record, copies its stored bytes and
 * deciphers the copy, and getNamedResource builds on it to hand out lasting pointers.
 */
#include "nimbleworks/packedassets/PackedAssetSource.h"

#include "nimbleworks/packedassets/AesCtr.h"
#include "nimbleworks/packedassets/Crc32.h"
#include "nimbleworks/packedassets/PackedAssetFormat.h"

#include <algorithm>
#include <climits>

namespace nw::packedassets
{
PackedAssetSource::PackedAssetSource (std::span<const std::uint8_t> archiveBytes, const Key& keyToUse, bool verify)
    : archive (archiveBytes), key (keyToUse), verifyCrc (verify)
{
    // The size test comes first because std::equal reads four bytes without checking that they
    // exist.
    if (archive.size() < fmt::kHeaderSize || ! std::equal (fmt::kMagic.begin(), fmt::kMagic.end(), archive.begin()))
        return;

    const auto* header = archive.data();

    if (fmt::readLE<std::uint32_t> (header + 4) != fmt::kVersion)
        return;

    // header + 8 is reserved and deliberately not looked at.
    const auto entryCount = fmt::readLE<std::uint32_t> (header + 12);
    const auto indexLength = fmt::readLE<std::uint32_t> (header + 16);

    // Added in 64 bits, so an index length near 2^32 cannot wrap and pass.
    if (fmt::kHeaderSize + std::uint64_t (indexLength) > archive.size())
        return;

    dataStart = fmt::kHeaderSize + indexLength;

    // The cipher works in place and the archive is read-only, so the index is copied first.
    std::vector<std::uint8_t> index (archive.begin() + fmt::kHeaderSize, archive.begin() + (std::ptrdiff_t) dataStart);

    if (! aesCtrXcrypt (key, fmt::kIndexNonce, index))
        return;

    // The only place that sets `valid`: each early return above leaves it false, and so does an
    // archive without entries.
    valid = readIndex (index, entryCount) && ! entries.empty();
}

bool PackedAssetSource::liesInDataArea (std::uint64_t offset, std::uint64_t size) const
{
    const auto dataLength = std::uint64_t (archive.size()) - dataStart;
    // Avoids offset + size, which could overflow. With 100 data bytes, offset 90 passes with size
    // 10 and fails with size 11; the first test keeps the subtraction from wrapping.
    return offset <= dataLength && size <= dataLength - offset;
}

bool PackedAssetSource::readIndex (std::span<const std::uint8_t> index, std::uint32_t entryCount)
{
    std::size_t pos = 0;

    for (std::uint32_t ordinal = 0; ordinal < entryCount; ++ordinal)
    {
        // pos advances only over bytes already checked, so it stays within index.size() and this
        // subtraction cannot wrap.
        if (index.size() - pos < 2)
            return false;

        const auto nameLength = fmt::readLE<std::uint16_t> (index.data() + pos);
        pos += 2;

        // A 5-byte name needs 5 + 28 = 33 more bytes here.
        if (index.size() - pos < nameLength + fmt::kRecordFixedSize)
            return false;

        std::string name (reinterpret_cast<const char*> (index.data() + pos), nameLength);
        pos += nameLength;

        Entry entry;
        // The position in the index is the nonce of the payload, so a record with a duplicate name
        // still uses up its number.
        entry.ordinal = ordinal;
        entry.offset = fmt::readLE<std::uint64_t> (index.data() + pos);
        entry.storedSize = fmt::readLE<std::uint64_t> (index.data() + pos + 8);
        entry.originalSize = fmt::readLE<std::uint64_t> (index.data() + pos + 16);
        entry.crc = fmt::readLE<std::uint32_t> (index.data() + pos + 24);
        pos += fmt::kRecordFixedSize;

        // One record pointing outside the file means the index cannot be trusted at all.
        if (! liesInDataArea (entry.offset, entry.storedSize))
            return false;

        entries.try_emplace (std::move (name), entry); // the first record of a name wins
    }

    return true;
}

std::optional<std::vector<std::uint8_t>> PackedAssetSource::getBytes (std::string_view name) const
{
    if (! valid)
        return std::nullopt;

    const auto found = entries.find (std::string (name));

    if (found == entries.end())
        return std::nullopt;

    const auto& entry = found->second;

    if (! liesInDataArea (entry.offset, entry.storedSize))
        return std::nullopt;

    const auto* first = archive.data() + dataStart + entry.offset;
    std::vector<std::uint8_t> bytes (first, first + entry.storedSize);

    if (! aesCtrXcrypt (key, entry.ordinal, bytes))
        return std::nullopt;

    if (verifyCrc && crc32 (bytes) != entry.crc)
        return std::nullopt;

    return bytes;
}

std::size_t PackedAssetSource::countDamagedEntries() const
{
    std::size_t damaged = 0;

    for (const auto& [name, entry] : entries)
    {
        if (! liesInDataArea (entry.offset, entry.storedSize))
        {
            ++damaged;
            continue;
        }

        const auto* first = archive.data() + dataStart + entry.offset;
        std::vector<std::uint8_t> bytes (first, first + entry.storedSize);

        if (! aesCtrXcrypt (key, entry.ordinal, bytes) || crc32 (bytes) != entry.crc)
            ++damaged;
    }

    return damaged;
}

const char* PackedAssetSource::getNamedResource (const char* name, int& size) const
{
    size = 0;

    if (name == nullptr)
        return nullptr;

    // Held during getBytes as well, so threads asking for the same name decipher it once.
    const std::lock_guard lock (cacheLock);

    // The source never changes, so a cached copy stays right and its address stays valid.
    auto cached = namedResourceCache.find (name);

    if (cached == namedResourceCache.end())
    {
        auto bytes = getBytes (name);

        // Failures are not cached; the next call looks the name up again.
        if (! bytes || bytes->size() > (std::size_t) INT_MAX)
            return nullptr;

        // Rehashing does not move the map's elements and nothing is erased, so the pointer
        // returned below keeps its target.
        cached = namedResourceCache.emplace (name, std::move (*bytes)).first;
    }

    // An empty vector's data() may be null, which would look like a missing asset, so an empty one
    // gets this address with size 0.
    static const char emptyAsset[1] = {};
    size = (int) cached->second.size();
    return size == 0 ? emptyAsset : reinterpret_cast<const char*> (cached->second.data());
}
} // namespace nw::packedassets
