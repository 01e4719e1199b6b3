/*
 * Splits a host's state into the plug-in's part and the wrapper's trailing block, and parses that
 * block under bounds checks. locate works backwards from the end of the state, and the offset and
 * size it finds describe the bytes that read expects. read then walks the block once, front to
 * back: type name, property count, the properties, child count. It does so through a Cursor, and
 * the first failed step ends the walk with a Problem.
 */
#include "wrapper_private_data/WrapperPrivateData.h"

#include <cstdint>
#include <cstring>

namespace wrapper_private_data
{
namespace
{
/** The properties a sane block could hold; the wrapper writes one. */
constexpr int maxProperties = 64;

// JUCE's var stream markers (juce_Variant.cpp).
enum Marker : uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerInt64 = 6
};

// A borrowed view of the block: the bytes must outlive it. position never passes size, so
// remaining() cannot wrap round. A copy moves independently of its source, which read relies on.
class Cursor
{
public:
    Cursor (const uint8_t* d, size_t s) : data (d), size (s) {}

    size_t remaining() const { return size - position; }

    bool byte (uint8_t& out)
    {
        if (remaining() < 1)
            return false;
        out = data[position++];
        return true;
    }

    bool skip (size_t count)
    {
        // Comparing with what is left, rather than adding count to position first, keeps a huge
        // count from overflowing.
        if (remaining() < count)
            return false;
        position += count;
        return true;
    }

    /** A nul-terminated string, as a view into the block. */
    bool string (const char*& text, size_t& length)
    {
        const auto* start = data + position;
        // The search stops at the end of the block, so a missing terminator is a failure and not a
        // read past the end.
        const auto* end = static_cast<const uint8_t*> (std::memchr (start, 0, remaining()));

        if (end == nullptr)
            return false;

        text = reinterpret_cast<const char*> (start);
        length = (size_t) (end - start);
        // The extra byte steps over the terminator, which length leaves out.
        position += length + 1;
        return true;
    }

    /** OutputStream::writeCompressedInt's form: a byte with the count of little-endian bytes
        that follow (at most 4) and the sign in its top bit. */
    enum class Count { ok, truncated, malformed };

    // For example, 02 00 01 gives 256, 81 05 gives -5, and a lone 00 gives 0. After a failure the
    // cursor may already have moved, so the caller must stop there.
    Count compressedInt (int64_t& value)
    {
        uint8_t head = 0;
        if (! byte (head))
            return Count::truncated;

        const int numBytes = head & 0x7f;
        // Checked before the loop, so the shift below is at most 24 bits and stays within the
        // 32-bit magnitude.
        if (numBytes > 4)
            return Count::malformed;

        uint32_t magnitude = 0;
        for (int i = 0; i < numBytes; ++i)
        {
            uint8_t b = 0;
            if (! byte (b))
                return Count::truncated;
            magnitude |= (uint32_t) b << (8 * i);
        }

        // Widened before the sign is applied, because a four-byte magnitude can exceed what a
        // 32-bit int holds.
        value = (head & 0x80) != 0 ? -(int64_t) magnitude : (int64_t) magnitude;
        return Count::ok;
    }

    template <typename Value>
    bool littleEndian (Value& out)
    {
        if (remaining() < sizeof (Value))
            return false;
        // Copied rather than cast, since a value may start at any address, aligned or not.
        std::memcpy (&out, data + position, sizeof (Value)); // the wrapper only runs on little-endian machines
        position += sizeof (Value);
        return true;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

// Builds a fresh Reading, so a bypass parsed before the failure is dropped.
Reading refused (Problem problem) { return { problem, std::nullopt }; }

Problem countProblem (Cursor::Count count)
{
    return count == Cursor::Count::truncated ? Problem::truncated : Problem::absurdCount;
}

/** A var's stored value as a truth value, as var's bool conversion gives it; none for anything else. */
std::optional<bool> truthOf (Cursor& value, size_t valueSize)
{
    uint8_t marker = 0;
    if (valueSize == 0 || ! value.byte (marker))
        return std::nullopt;

    // valueSize counts the marker too: 1 + 4 bytes for an int, 1 + 8 for an int64 or a double. The
    // cursor itself reaches to the end of the block, so these exact sizes are what keep a read
    // inside its own value.
    switch (marker)
    {
        case markerBoolTrue:  return valueSize == 1 ? std::optional<bool> (true) : std::nullopt;
        case markerBoolFalse: return valueSize == 1 ? std::optional<bool> (false) : std::nullopt;
        case markerInt:
        {
            int32_t v = 0;
            return valueSize == 5 && value.littleEndian (v) ? std::optional<bool> (v != 0) : std::nullopt;
        }
        case markerInt64:
        {
            int64_t v = 0;
            return valueSize == 9 && value.littleEndian (v) ? std::optional<bool> (v != 0) : std::nullopt;
        }
        case markerDouble:
        {
            double v = 0;
            return valueSize == 9 && value.littleEndian (v) ? std::optional<bool> (v != 0.0) : std::nullopt;
        }
        default: return std::nullopt;
    }
}
} // namespace

Layout locate (const void* state, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*> (state);
    const auto identifierSize = std::strlen (identifier);
    const auto trailerSize = identifierSize + sizeof (uint64_t);

    // The size test must come before the comparison, whose start would otherwise lie ahead of the
    // state. The identifier has 15 characters, making the trailer 23 bytes.
    if (state == nullptr || size < trailerSize || std::memcmp (bytes + size - identifierSize, identifier, identifierSize) != 0)
        return { size, std::nullopt, 0 };

    uint64_t blockSize = 0;
    std::memcpy (&blockSize, bytes + size - trailerSize, sizeof (blockSize));

    // The block and the int64 before it must lie within the state.
    if (size - trailerSize < sizeof (uint64_t) || blockSize > size - trailerSize - sizeof (uint64_t))
        return { size - trailerSize, std::nullopt, 0 };

    // The check above keeps both subtractions from wrapping. With a size of 100 and a block of 20,
    // the block starts at 100 - 23 - 20 = 57 and the plug-in's part is 49 bytes.
    const auto blockOffset = size - trailerSize - (size_t) blockSize;
    return { blockOffset - sizeof (uint64_t), blockOffset, (size_t) blockSize };
}

Reading read (const void* block, size_t size)
{
    if (block == nullptr || size == 0)
        return refused (Problem::truncated);

    Cursor in (static_cast<const uint8_t*> (block), size);

    const char* type = nullptr;
    size_t typeLength = 0;
    if (! in.string (type, typeLength))
        return refused (Problem::truncated);
    // Lengths are compared first, so a type that is only a prefix of the identifier is refused and
    // memcmp stays within both strings.
    if (typeLength != std::strlen (identifier) || std::memcmp (type, identifier, typeLength) != 0)
        return refused (Problem::notThisBlock);

    int64_t numProperties = 0;
    if (const auto c = in.compressedInt (numProperties); c != Cursor::Count::ok)
        return refused (countProblem (c));

    // Each property takes at least a name's terminator, a size and a marker.
    if (numProperties < 0 || numProperties > maxProperties || (size_t) numProperties * 3 > in.remaining())
        return refused (Problem::absurdCount);

    Reading reading;

    for (int64_t i = 0; i < numProperties; ++i)
    {
        const char* name = nullptr;
        size_t nameLength = 0;
        if (! in.string (name, nameLength))
            return refused (Problem::truncated);

        int64_t valueSize = 0;
        if (const auto c = in.compressedInt (valueSize); c != Cursor::Count::ok)
            return refused (countProblem (c));
        // Must precede the cast to unsigned below, which would turn a negative size into a huge
        // one.
        if (valueSize < 0)
            return refused (Problem::absurdCount);
        if ((uint64_t) valueSize > in.remaining())
            return refused (Problem::truncated);

        // The value is examined through a copy, so the main cursor lands on the next property
        // however much of it truthOf reads. Properties with other names are skipped unread.
        Cursor value = in;
        in.skip ((size_t) valueSize);

        if (nameLength == 6 && std::memcmp (name, "Bypass", 6) == 0)
        {
            // If the name occurs more than once, the last one counts, but an unreadable one
            // refuses the whole block.
            reading.bypass = truthOf (value, (size_t) valueSize);
            if (! reading.bypass.has_value())
                return refused (Problem::unreadableBypass);
        }
    }

    // The child count follows the properties even when there are none, so a block that ends before
    // it is truncated.
    int64_t numChildren = 0;
    if (const auto c = in.compressedInt (numChildren); c != Cursor::Count::ok)
        return refused (countProblem (c));
    if (numChildren != 0)
        return refused (numChildren < 0 ? Problem::absurdCount : Problem::nestedChildren);

    return reading;
}

const char* describe (Problem problem)
{
    switch (problem)
    {
        case Problem::none: return "accepted";
        case Problem::truncated: return "cut short";
        case Problem::notThisBlock: return "not the wrapper's block";
        case Problem::absurdCount: return "an impossible count";
        case Problem::nestedChildren: return "nested children";
        case Problem::unreadableBypass: return "a bypass that is not a number or a truth value";
    }
    return "unknown";
}
} // namespace wrapper_private_data
