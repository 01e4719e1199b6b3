#include <gtest/gtest.h>

#include "nimbleworks/packedassets/AesCtr.h"
#include "nimbleworks/packedassets/Crc32.h"
#include "packed_assets/PackedAssetTestSupport.h"

using namespace packed_assets_test;
using nw::packedassets::aesCtrXcrypt;

namespace
{
Bytes fromHex (const std::string& hex)
{
    Bytes b;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        b.push_back ((std::uint8_t) std::stoul (hex.substr (i, 2), nullptr, 16));
    return b;
}
} // namespace

// Zero plaintext gives the key stream: AES-256 of the counter blocks. The first value is the
// published AES-256 encryption of the zero block under the zero key; the others are single-block
// AES-256 encryptions of the counter blocks this layout must produce (nonce as 8 little-endian
// bytes, then the block number as 8 big-endian bytes).
TEST (AesCtr, MatchesKnownKeyStreams)
{
    nw::packedassets::Key fipsKey {};
    for (std::size_t i = 0; i < fipsKey.size(); ++i)
        fipsKey[i] = std::uint8_t (i);

    struct Case
    {
        nw::packedassets::Key key;
        std::uint64_t nonce;
        std::size_t length;
        std::string expectedHex;
    };

    const std::vector<Case> cases {
        { {}, 0, 16, "dc95c078a2408989ad48a21492842087" },
        { {}, 0, 32, "dc95c078a2408989ad48a21492842087530f8afbc74536b9a963b4f1c4cb738b" },
        { fipsKey, 0x0706050403020100ull, 20, "15a77748ec643a1a2a351261464309a7df5b153a" },
    };

    for (const auto& c : cases)
    {
        Bytes buffer (c.length, 0);
        ASSERT_TRUE (aesCtrXcrypt (c.key, c.nonce, buffer));
        EXPECT_EQ (buffer, fromHex (c.expectedHex)) << c.expectedHex;
    }
}

TEST (AesCtr, IsItsOwnInverseAndDependsOnKeyAndNonce)
{
    const auto plain = randomBytes (1000, 1);
    auto buffer = plain;

    ASSERT_TRUE (aesCtrXcrypt (testKey(), 5, buffer));
    EXPECT_NE (buffer, plain);

    auto otherNonce = plain, otherKey = plain;
    aesCtrXcrypt (testKey(), 6, otherNonce);
    aesCtrXcrypt (testKey (1), 5, otherKey);
    EXPECT_NE (otherNonce, buffer);
    EXPECT_NE (otherKey, buffer);

    ASSERT_TRUE (aesCtrXcrypt (testKey(), 5, buffer));
    EXPECT_EQ (buffer, plain);

    Bytes empty;
    EXPECT_TRUE (aesCtrXcrypt (testKey(), 5, empty));
}

TEST (Crc32, MatchesZlibsCrc)
{
    const std::vector<std::pair<std::string, std::uint32_t>> cases {
        { "", 0 }, { "a", 0xE8B7BE43u }, { "123456789", 0xCBF43926u },
        { "The quick brown fox jumps over the lazy dog", 0x414FA339u },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (nw::packedassets::crc32 (bytesOf (text)), expected) << text;
}
