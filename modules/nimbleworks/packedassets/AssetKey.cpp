/*
 * Turns the build's hex string into key bytes during compilation, so a wrong length or a non-hex
 * character stops the build.
 */
#include "nimbleworks/packedassets/AssetKey.h"

#include <string_view>

#ifndef TONEWICK_ASSET_KEY_HEX
 #error "TONEWICK_ASSET_KEY_HEX is set by the build (AssetKey.cmake)"
#endif

namespace nw::packedassets
{
namespace
{
constexpr std::uint8_t hexDigit (char c)
{
    if (c >= '0' && c <= '9') return std::uint8_t (c - '0');
    if (c >= 'a' && c <= 'f') return std::uint8_t (c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return std::uint8_t (c - 'A' + 10);
    throw "not a hex digit"; // only ever evaluated at compile time
}

// Two digits make one byte, high half first: "a7" gives (10 << 4) | 7 = 167. Reads 64 characters,
// which the static_assert below guarantees.
constexpr Key parseKey (std::string_view hex)
{
    Key key {};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = std::uint8_t ((hexDigit (hex[2 * i]) << 4) | hexDigit (hex[2 * i + 1]));
    return key;
}

static_assert (std::string_view (TONEWICK_ASSET_KEY_HEX).size() == 64, "the archive key has 32 bytes");
constexpr Key key = parseKey (TONEWICK_ASSET_KEY_HEX);
} // namespace

Key compiledInKey()
{
    return key;
}
} // namespace nw::packedassets
