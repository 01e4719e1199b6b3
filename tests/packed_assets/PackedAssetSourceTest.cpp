/*
 * Packs a fixed set of entries in memory, then checks that a source built on the result serves
 * them back, turns down malformed archives and copes with damage. The usual path is pack, a source
 * with a key and a verify flag, then a lookup by name through getBytes or getNamedResource. Tests
 * that need a bad index decipher it, patch one field and encipher it again, so the reader meets a
 * correctly enciphered index with a wrong value in it.
 */
#include <gtest/gtest.h>

#include "nimbleworks/packedassets/Crc32.h"
#include "packed_assets/PackedAssetTestSupport.h"

#include <algorithm>
#include <thread>

using namespace packed_assets_test;
using nw::packedassets::InputEntry;
using nw::packedassets::PackedAssetSource;
namespace fmt = nw::packedassets::fmt;

namespace
{
// Tests pick positions 0 (metadata.xml), 1 (the 70000-byte payload) and 2 (empty.txt) by number,
// so a new entry belongs after these three.
const std::vector<InputEntry>& sampleEntries()
{
    // Built once on first use, which C++ makes thread-safe, and const from then on, so the
    // threaded test reads it without a lock. The 16 and 17 byte payloads sit on either side of an
    // AES block boundary.
    static const std::vector<InputEntry> entries {
        { "metadata.xml", bytesOf ("<SKIN width=\"2430\" height=\"1733\"/>") },
        { "knobs/gain_128.png", randomBytes (70000, 2) },
        { "empty.txt", {} },
        { "one", { 0x42 } },
        { "block16", randomBytes (16, 3) },
        { "block17", randomBytes (17, 4) },
        { "\xc3\xa9t\xc3\xa9 name with blanks", bytesOf ("unicode") },
    };
    return entries;
}

Bytes sampleArchive() { return nw::packedassets::pack (sampleEntries(), testKey()); }

// Tries both lookups for each sample name, because an invalid source must treat names it was
// packed with as absent.
void expectServesNothing (const PackedAssetSource& source)
{
    EXPECT_FALSE (source.isValid());
    for (const auto& entry : sampleEntries())
    {
        EXPECT_FALSE (source.getBytes (entry.name).has_value()) << entry.name;
        // Starts at -1 so that a 0 afterwards proves the call wrote it.
        int size = -1;
        EXPECT_EQ (source.getNamedResource (entry.name.c_str(), size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

// Offset of record `ordinal`'s fixed fields in the deciphered index.
std::size_t fixedFieldsOf (const Bytes& index, int ordinal)
{
    // A record is a 2-byte name length, the name, then the fixed fields, so records have to be
    // walked from the start. The first name, metadata.xml, has 12 bytes, which puts the fields of
    // ordinal 0 at 2 + 12 = 14.
    std::size_t pos = 0;
    // The loop does not look at the index size, so ordinal must be below the record count.
    for (int i = 0;; ++i)
    {
        const auto nameLength = fmt::readLE<std::uint16_t> (index.data() + pos);
        if (i == ordinal)
            return pos + 2 + nameLength;
        pos += 2 + nameLength + fmt::kRecordFixedSize;
    }
}

// Overwrites eight bytes in place, lowest byte first, to match readLE: 0x0102 puts 0x02 at pos and
// 0x01 at pos + 1. The length of the index stays the same, which writeIndex relies on.
void setU64 (Bytes& b, std::size_t pos, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b[pos + (std::size_t) i] = std::uint8_t (v >> (8 * i));
}
} // namespace

TEST (PackedAssetSource, RoundTripsEveryEntryWithAndWithoutVerification)
{
    const auto archive = sampleArchive();

    // headerWord does no bounds check, so an archive that is too short has to end the test here.
    ASSERT_GE (archive.size(), fmt::kHeaderSize);
    EXPECT_TRUE (std::equal (fmt::kMagic.begin(), fmt::kMagic.end(), archive.begin()));
    EXPECT_EQ (headerWord (archive, 4), 1u);
    EXPECT_EQ (headerWord (archive, 8), 0u);
    EXPECT_EQ (headerWord (archive, 12), sampleEntries().size());

    for (const bool verify : { false, true })
    {
        const PackedAssetSource source (archive, testKey(), verify);
        ASSERT_TRUE (source.isValid());

        for (const auto& entry : sampleEntries())
        {
            const auto bytes = source.getBytes (entry.name);
            // Ends the test when the entry is absent, since the next check dereferences the
            // optional.
            ASSERT_TRUE (bytes.has_value()) << entry.name;
            EXPECT_EQ (*bytes, entry.bytes) << entry.name;
        }
    }
}

// Reads the stored form directly instead of going through the source, so a matching mistake in
// writer and reader would still show.
TEST (PackedAssetSource, PayloadsAreEncipheredWithTheirOrdinalAndCarryTheirCrc)
{
    const auto archive = sampleArchive();
    const auto index = readIndex (archive, testKey());
    // Offsets in the index count from this point, just after header and index, not from the start
    // of the archive.
    const auto dataStart = fmt::kHeaderSize + headerWord (archive, 16);

    for (int ordinal = 0; ordinal < (int) sampleEntries().size(); ++ordinal)
    {
        const auto& entry = sampleEntries()[(std::size_t) ordinal];
        const auto fields = fixedFieldsOf (index, ordinal);
        const auto offset = fmt::readLE<std::uint64_t> (index.data() + fields);
        // Relative to the fixed fields, the offset is at 0, two sizes at 8 and 16, and the CRC at
        // 24. Both sizes equal the plain length because counter mode adds no padding.
        EXPECT_EQ (fmt::readLE<std::uint64_t> (index.data() + fields + 8), entry.bytes.size());
        EXPECT_EQ (fmt::readLE<std::uint64_t> (index.data() + fields + 16), entry.bytes.size());
        EXPECT_EQ (fmt::readLE<std::uint32_t> (index.data() + fields + 24), nw::packedassets::crc32 (entry.bytes));

        Bytes stored (archive.begin() + (std::ptrdiff_t) (dataStart + offset),
                      archive.begin() + (std::ptrdiff_t) (dataStart + offset + entry.bytes.size()));
        // Counter mode XORs with a key stream, so the same call enciphers and deciphers. The
        // ordinal is the nonce, which gives each payload its own key stream.
        nw::packedassets::aesCtrXcrypt (testKey(), (std::uint64_t) ordinal, stored);
        EXPECT_EQ (stored, entry.bytes) << entry.name;
    }
}

TEST (PackedAssetSource, EveryHeaderFaultServesNothing)
{
    const auto good = sampleArchive();
    // The index starts at byte 20, so a length of size - 19 ends at 20 + size - 19 = size + 1, one
    // byte too far. Raising the count by one asks for a record that the index does not hold.
    const std::vector<std::pair<std::string, std::function<void (Bytes&)>>> faults {
        { "no bytes", [] (Bytes& a) { a.clear(); } },
        { "19 bytes", [] (Bytes& a) { a.resize (19); } },
        { "header only", [] (Bytes& a) { a.resize (20); } },
        { "wrong magic", [] (Bytes& a) { a[3] = 'X'; } },
        { "version 2", [] (Bytes& a) { setHeaderWord (a, 4, 2); } },
        { "version 0", [] (Bytes& a) { setHeaderWord (a, 4, 0); } },
        { "index past the end", [] (Bytes& a) { setHeaderWord (a, 16, (std::uint32_t) a.size() - 19); } },
        { "index length at maximum", [] (Bytes& a) { setHeaderWord (a, 16, 0xFFFFFFFFu); } },
        { "truncated index", [] (Bytes& a) { setHeaderWord (a, 12, headerWord (a, 12) + 1); } },
        { "count beyond any index", [] (Bytes& a) { setHeaderWord (a, 12, 0xFFFFFFFFu); } },
        { "count 0", [] (Bytes& a) { setHeaderWord (a, 12, 0); } },
    };

    for (const auto& [what, damage] : faults)
    {
        SCOPED_TRACE (what);
        auto archive = good;
        damage (archive);
        // Verification is off, so the rejection has to come from the structure checks and not from
        // a payload checksum.
        expectServesNothing (PackedAssetSource (archive, testKey(), false));
    }

    // Packing no entries still yields a bare 20-byte header, and the source counts that as
    // invalid, like the count of 0 above.
    const auto emptyArchive = nw::packedassets::pack ({}, testKey());
    EXPECT_EQ (emptyArchive.size(), 20u);
    expectServesNothing (PackedAssetSource (emptyArchive, testKey(), false));
}

TEST (PackedAssetSource, TheReservedWordMayHoldAnything)
{
    auto archive = sampleArchive();
    setHeaderWord (archive, 8, 0xDEADBEEFu);

    const PackedAssetSource source (archive, testKey(), true);
    EXPECT_EQ (source.getBytes ("metadata.xml"), sampleEntries()[0].bytes);
}

// One bad record must invalidate the whole archive, including entries whose own records are sound.
TEST (PackedAssetSource, ARecordOutsideTheDataAreaMakesTheWholeArchiveServeNothing)
{
    const auto good = sampleArchive();
    // What remains after header and index; offset plus stored size of a record may reach this
    // value but not pass it.
    const auto dataLength = good.size() - fmt::kHeaderSize - headerWord (good, 16);
    const int last = (int) sampleEntries().size() - 1;

    struct Fault
    {
        const char* what;
        int ordinal;
        std::size_t field; // 0 offset, 8 stored size
        std::uint64_t value;
    };

    // The last two cases catch a check that simply adds offset and size. With size 2^64 - 1 the
    // sum wraps to offset - 1, and with offset 2^64 - 4 and 70000 bytes it wraps to 69996; both
    // look as if they lie inside the data area.
    const std::vector<Fault> faults {
        { "offset past the end", last, 0, dataLength + 1 },
        { "size past the end", 1, 8, dataLength },
        { "offset plus size wraps around", last, 8, ~std::uint64_t (0) },
        { "huge offset", 1, 0, ~std::uint64_t (0) - 3 },
    };

    for (const auto& fault : faults)
    {
        SCOPED_TRACE (fault.what);
        auto archive = good;
        auto index = readIndex (archive, testKey());
        setU64 (index, fixedFieldsOf (index, fault.ordinal) + fault.field, fault.value);
        writeIndex (archive, index, testKey());

        expectServesNothing (PackedAssetSource (archive, testKey(), false)); // also names before it
    }

    // An offset exactly at the end with no bytes is inside the area.
    auto archive = good;
    auto index = readIndex (archive, testKey());
    const auto emptyOrdinal = 2;
    // Offset equals the data length and the size is 0, so the sum is exactly at the limit and must
    // be accepted.
    setU64 (index, fixedFieldsOf (index, emptyOrdinal), dataLength);
    writeIndex (archive, index, testKey());
    const PackedAssetSource source (archive, testKey(), true);
    EXPECT_TRUE (source.isValid());
    EXPECT_EQ (source.getBytes ("empty.txt"), Bytes {});
}

// A duplicate name is packed and keeps its place in the count, although lookups never reach its
// payload. If duplicates were skipped when numbering, the third entry would be deciphered with
// nonce 1 and come out as noise.
TEST (PackedAssetSource, TheFirstOfTwoEqualNamesWinsAndEveryRecordTakesAnOrdinal)
{
    const std::vector<InputEntry> entries {
        { "skin.xml", bytesOf ("first") },
        { "skin.xml", bytesOf ("second") },
        { "third", bytesOf ("third payload") },
    };
    const auto archive = nw::packedassets::pack (entries, testKey());
    const PackedAssetSource source (archive, testKey(), true);

    EXPECT_EQ (source.getBytes ("skin.xml"), bytesOf ("first"));
    EXPECT_EQ (source.getBytes ("third"), bytesOf ("third payload")); // deciphered with nonce 2

    // The last payload ends the archive, so it can be found by counting back its length from the
    // end, without the index.
    const auto thirdStart = archive.end() - (std::ptrdiff_t) entries[2].bytes.size();
    Bytes stored (thirdStart, archive.end());
    nw::packedassets::aesCtrXcrypt (testKey(), 2, stored);
    EXPECT_EQ (stored, entries[2].bytes);
}

TEST (PackedAssetSource, AnEmptyEntryIsPresentAndEmpty)
{
    const auto archive = sampleArchive();
    const auto index = readIndex (archive, testKey());
    // The CRC-32 of no bytes is 0, so verification has to accept that value as a real checksum.
    EXPECT_EQ (fmt::readLE<std::uint32_t> (index.data() + fixedFieldsOf (index, 2) + 24), 0u);

    for (const bool verify : { false, true })
    {
        const PackedAssetSource source (archive, testKey(), verify);
        const auto bytes = source.getBytes ("empty.txt");
        ASSERT_TRUE (bytes.has_value());
        EXPECT_TRUE (bytes->empty());

        int size = -1;
        // A non-null pointer with size 0 means present but empty; a null pointer is kept for
        // absent names.
        EXPECT_NE (source.getNamedResource ("empty.txt", size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

TEST (PackedAssetSource, NamesMatchExactlyAndCaseSensitively)
{
    const auto archive = sampleArchive(); // the source views these bytes: they must outlive it
    const PackedAssetSource source (archive, testKey(), false);

    for (const char* near : { "Metadata.xml", "METADATA.XML", "metadata.xml ", "metadata", "knobs/GAIN_128.png", "" })
        EXPECT_FALSE (source.getBytes (near).has_value()) << near;

    // Shows that the source is valid, so the misses above come from the name comparison and not
    // from a rejected archive.
    EXPECT_TRUE (source.getBytes ("metadata.xml").has_value());
}

TEST (PackedAssetSource, AFlippedPayloadByteIsCaughtOnlyWithVerification)
{
    auto archive = sampleArchive();
    const auto& gain = sampleEntries()[1];
    const auto index = readIndex (archive, testKey());
    const auto dataStart = fmt::kHeaderSize + headerWord (archive, 16);
    const auto offset = fmt::readLE<std::uint64_t> (index.data() + fixedFieldsOf (index, 1));
    // Flips one bit of the enciphered payload. In counter mode this flips the same bit of the same
    // plain byte and disturbs nothing else, which is what the checks on the unverified source rely
    // on.
    archive[dataStart + offset + 1234] ^= 0x10;

    const PackedAssetSource unverified (archive, testKey(), false);
    const auto altered = unverified.getBytes (gain.name);
    ASSERT_TRUE (altered.has_value());
    ASSERT_EQ (altered->size(), gain.bytes.size());
    EXPECT_EQ ((*altered)[1234], gain.bytes[1234] ^ 0x10);
    EXPECT_TRUE (std::equal (altered->begin() + 1235, altered->end(), gain.bytes.begin() + 1235));

    const PackedAssetSource verified (archive, testKey(), true);
    EXPECT_FALSE (verified.getBytes (gain.name).has_value());
    // A failed checksum costs only the damaged entry, unlike a bad index record, which costs the
    // whole archive.
    EXPECT_EQ (verified.getBytes ("metadata.xml"), sampleEntries()[0].bytes); // the others still serve
}

// A wrong key may end in an absent entry or in other bytes; both pass, as the comparison is with
// an optional. Empty entries are left out because they have no bytes that a wrong key could
// change.
TEST (PackedAssetSource, AnotherKeyNeverYieldsThePlainBytes)
{
    const auto archive = sampleArchive();

    for (const auto& key : { testKey (1), testKey (100), nw::packedassets::Key {} })
    {
        const PackedAssetSource source (archive, key, false);
        for (const auto& entry : sampleEntries())
            if (! entry.bytes.empty())
                EXPECT_NE (source.getBytes (entry.name), std::optional<Bytes> (entry.bytes)) << entry.name;
    }
}

TEST (PackedAssetSource, ServesManyThreadsAtOnce)
{
    const auto archive = sampleArchive();
    const PackedAssetSource source (archive, testKey(), true);
    std::vector<std::thread> threads;

    // The counter t is captured by value because the loop changes it while earlier threads run.
    // The rest is captured by reference, which holds because the threads are joined before those
    // locals go away.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([&, t] {
            for (int i = 0; i < 200; ++i)
            {
                // Starting at t shifts the threads against each other, so they mix lookups of
                // different names with lookups of the same one.
                const auto& entry = sampleEntries()[(std::size_t) (t + i) % sampleEntries().size()];
                if (source.getBytes (entry.name) != std::optional<Bytes> (entry.bytes))
                    ADD_FAILURE() << "getBytes " << entry.name;

                int size = 0;
                const auto* data = source.getNamedResource (entry.name.c_str(), size);
                if (data == nullptr || size != (int) entry.bytes.size()
                    || ! std::equal (entry.bytes.begin(), entry.bytes.end(), reinterpret_cast<const std::uint8_t*> (data)))
                    ADD_FAILURE() << "named " << entry.name << " " << (data == nullptr) << " " << size;
            }
        });

    // Needed before the test returns: destroying a joinable std::thread ends the process.
    for (auto& thread : threads)
        thread.join();

}

TEST (PackedAssetSource, NamedResourceBytesStayValidAcrossCalls)
{
    const auto archive = sampleArchive(); // the source views these bytes: they must outlive it
    const PackedAssetSource source (archive, testKey(), false);
    int size = 0;
    const auto* first = source.getNamedResource ("metadata.xml", size);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (size, (int) sampleEntries()[0].bytes.size());

    int again = 0;
    // A repeated lookup must give the same pointer, and the text is read through the first pointer
    // only after that second call.
    EXPECT_EQ (source.getNamedResource ("metadata.xml", again), first);
    EXPECT_EQ (std::string (first, (std::size_t) size), "<SKIN width=\"2430\" height=\"1733\"/>");

    // Size still holds the length from the first lookup here, so the 0 below shows that a miss
    // resets it.
    EXPECT_EQ (source.getNamedResource ("missing", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (source.getNamedResource (nullptr, size), nullptr);
}

// A name of exactly kMaxNameLength bytes must survive the round trip; one byte more makes pack
// return an empty archive instead of cutting the name short.
TEST (PackAssets, RefusesWhatTheFormatCannotHold)
{
    const std::string longest (fmt::kMaxNameLength, 'n');
    const auto archive = nw::packedassets::pack ({ { longest, bytesOf ("x") } }, testKey());
    EXPECT_EQ (PackedAssetSource (archive, testKey(), true).getBytes (longest), bytesOf ("x"));

    EXPECT_TRUE (nw::packedassets::pack ({ { longest + "n", bytesOf ("x") } }, testKey()).empty());
}

// Damage anywhere in the header or index, or a cut-off file: never a crash, and with verification
// on nothing is served but an entry's own intact bytes.
TEST (PackedAssetSource, RandomDamageNeverServesWrongBytesWhenVerifying)
{
    const auto good = sampleArchive();
    const auto indexEnd = fmt::kHeaderSize + headerWord (good, 16);
    // The fixed seed repeats the same damage on each run, so the round number in a failure message
    // is enough to find the case again.
    std::mt19937 rng (11);

    for (int round = 0; round < 2000; ++round)
    {
        auto archive = good;
        const int flips = 1 + (int) (rng() % 4);
        // Flips stay in front of indexEnd, so payload bytes are hit only by the truncation below.
        // Two flips may land on the same bit and cancel out, which leaves an intact archive and is
        // fine here.
        for (int i = 0; i < flips; ++i)
            archive[rng() % indexEnd] ^= std::uint8_t (1u << (rng() % 8));
        // Every fifth round also cuts the archive to between 0 and size - 1 bytes.
        if (round % 5 == 0)
            archive.resize (rng() % archive.size());

        const PackedAssetSource source (archive, testKey(), true);
        for (const auto& entry : sampleEntries())
        {
            const auto bytes = source.getBytes (entry.name);
            if (! bytes)
                continue;

            // The stored CRC covers the payload and not the name, so the bytes of whichever sample
            // entry are accepted; anything else fails.
            const bool isSomeEntry = std::any_of (sampleEntries().begin(), sampleEntries().end(),
                                                  [&] (const InputEntry& e) { return e.bytes == *bytes; });
            ASSERT_TRUE (isSomeEntry) << "round " << round << ", " << entry.name;
        }
    }
}
