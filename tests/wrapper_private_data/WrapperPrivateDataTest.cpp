/*
 * Drives the two entry points for the wrapper's private data through tables of good and damaged
 * input. The first test hands serialised blocks to read and compares both the problem it reports
 * and the bypass value it extracts. The second builds whole host states, with the block between
 * the plug-in's own bytes and a trailer, and checks the split that locate returns. Well-formed
 * blocks come from JUCE's own writer, while damaged ones are put together byte by byte, because a
 * ValueTree could not be made to write them.
 */
#include "wrapper_private_data/WrapperPrivateData.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

using namespace wrapper_private_data;

namespace
{
juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

juce::ValueTree privateData (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::ValueTree tree (identifier);
    for (const auto& [name, value] : properties)
        tree.setProperty (name, value, nullptr);
    return tree;
}

/** Hand-made blocks: the type, then raw bytes as JUCE's stream writer would put them. */
juce::MemoryBlock rawBlock (std::initializer_list<uint8_t> afterType, const char* type = identifier)
{
    // The extra byte takes in the terminating zero, which JUCE's stream writer puts after every
    // string; without it the bytes that follow would read as part of the type name.
    juce::MemoryBlock block (type, std::strlen (type) + 1);
    for (auto b : afterType)
        block.append (&b, 1);
    return block;
}

/** The children nested `depth` deep below the block's tree, written without recursion: each level
    is a type, no properties and one child; the innermost has none. */
juce::MemoryBlock nestedBlock (int depth)
{
    // Each level adds five bytes: two for the child count of 1, two for "x" with its zero, and one
    // for the property count of 0. A depth of 200,000 is therefore about 1 MB of input, yet a
    // reader that recursed once per level would need 200,000 stack frames.
    juce::MemoryOutputStream out;
    out.writeString (identifier);
    out.writeCompressedInt (1);
    out.writeString ("Bypass");
    juce::var (true).writeToStream (out);
    for (int level = 0; level < depth; ++level)
    {
        out.writeCompressedInt (1);
        out.writeString ("x");
        out.writeCompressedInt (0);
    }
    // Closes the innermost tree. With a depth of 0 the loop writes nothing and this is the child
    // count of the block's own tree.
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}
} // namespace

TEST (WrapperPrivateData, BlocksAreReadFlatOrRefusedWhole)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        Problem problem;
        // Empty both when no bypass is stored and when the block is refused; only the problem
        // tells these apart.
        std::optional<bool> bypass;
    };

    // The bypass property here is valid, so the row using this tree shows that a refused block
    // yields no bypass even if one could be read before the fault.
    juce::ValueTree withChild = privateData ({ { "Bypass", true } });
    withChild.appendChild (juce::ValueTree ("child"), nullptr);

    // The raw rows use JUCE's compressed integers: a length byte, then that many bytes, lowest
    // first, with the top bit of the length byte marking a negative number. So 4, 0xff, 0xff,
    // 0xff, 0x7f is 2^31 - 1, and 0x81, 1 is -1. The size of a value follows its name, so 4, 0, 0,
    // 0, 0x40 claims 2^30 bytes. A negative size is expected as absurdCount, a positive one
    // running past the end as truncated.
    const Case cases[] = {
        { "the wrapper's own, bypassed", bytesOf (privateData ({ { "Bypass", true } })), Problem::none, true },
        { "the wrapper's own, not bypassed", bytesOf (privateData ({ { "Bypass", false } })), Problem::none, false },
        { "no bypass stored", bytesOf (privateData ({})), Problem::none, std::nullopt },
        { "a number for bypass, among other properties",
          bytesOf (privateData ({ { "Note", "from a later version" }, { "Bypass", 1 }, { "Big", (juce::int64) 1 << 40 } })),
          Problem::none, true },
        { "a double zero for bypass", bytesOf (privateData ({ { "Bypass", 0.0 } })), Problem::none, false },
        { "text for bypass", bytesOf (privateData ({ { "Bypass", "yes" } })), Problem::unreadableBypass, std::nullopt },
        { "one child", bytesOf (withChild), Problem::nestedChildren, std::nullopt },
        { "200,000 nested children", nestedBlock (200000), Problem::nestedChildren, std::nullopt },
        { "another tree's type", bytesOf (juce::ValueTree ("Other")), Problem::notThisBlock, std::nullopt },
        { "empty", {}, Problem::truncated, std::nullopt },
        { "a type without its end", juce::MemoryBlock ("JUCEPriv", 8), Problem::truncated, std::nullopt },
        { "2^31 - 1 properties claimed", rawBlock ({ 4, 0xff, 0xff, 0xff, 0x7f, 0 }), Problem::absurdCount, std::nullopt },
        { "a negative number of properties", rawBlock ({ 0x81, 1, 0 }), Problem::absurdCount, std::nullopt },
        { "a count of eight bytes", rawBlock ({ 8, 1, 0, 0, 0, 0, 0, 0, 0, 0 }), Problem::absurdCount, std::nullopt },
        { "a value larger than the block", rawBlock ({ 1, 1, 'B', 'y', 'p', 'a', 's', 's', 0, 4, 0, 0, 0, 0x40, 2, 0 }),
          Problem::truncated, std::nullopt },
        { "a negative value size", rawBlock ({ 1, 1, 'B', 'y', 'p', 'a', 's', 's', 0, 0x81, 1, 2, 0 }),
          Problem::absurdCount, std::nullopt },
        { "a truth value of two bytes", rawBlock ({ 1, 1, 'B', 'y', 'p', 'a', 's', 's', 0, 1, 2, 2, 0, 0 }),
          Problem::unreadableBypass, std::nullopt },
        { "a name without its end", rawBlock ({ 1, 1, 'B', 'y', 'p' }), Problem::truncated, std::nullopt },
        { "no count of children", rawBlock ({ 1, 1, 'B', 'y', 'p', 'a', 's', 's', 0, 1, 2 }), Problem::truncated, std::nullopt },
        { "a negative number of children", rawBlock ({ 0, 0x81, 1 }), Problem::absurdCount, std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto reading = read (c.block.getData(), c.block.getSize());
        EXPECT_EQ (reading.problem, c.problem) << c.what << ": " << describe (reading.problem);
        EXPECT_EQ (reading.bypass, c.bypass) << c.what;
    }
}

TEST (WrapperPrivateData, TheBlockIsFoundOnlyWhereItsSizeFits)
{
    const juce::MemoryBlock plugin ("plug-in state", 13);
    // Serialised once so that the rows can vary the claimed size while the block's bytes stay the
    // same.
    const auto block = bytesOf (privateData ({ { "Bypass", true } }));

    /** The host state as the wrapper writes it, with the block's size as given. */
    const auto hostState = [&] (juce::uint64 claimedSize, const juce::MemoryBlock& blockBytes)
    {
        juce::MemoryOutputStream out;
        out.write (plugin.getData(), plugin.getSize());
        out.writeInt64 (0);
        out.write (blockBytes.getData(), blockBytes.getSize());
        // The cast keeps all 64 bits, so claims of 2^63 and above reach the state unchanged
        // although the stream writes signed integers.
        out.writeInt64 ((juce::int64) claimedSize);
        out << identifier;
        return out.getMemoryBlock();
    };

    // The trailer is the eight-byte size plus the identifier, which is written here without a
    // terminating zero.
    const auto trailer = std::strlen (identifier) + 8;

    struct Case
    {
        const char* what;
        juce::MemoryBlock state;
        size_t pluginStateSize;
        std::optional<size_t> blockOffset;
        size_t blockSize;
    };
    // The plug-in's state is 13 bytes and the zero takes 8, so a fitting block starts at 21.
    // Claiming 13 bytes more moves the start to 8, which leaves just the 8 bytes for the zero and
    // an empty plug-in state. One byte more leaves 7, so no block is found and everything before
    // the trailer counts as plug-in state. A claim of 2^64 - 1 would wrap to 7 if 8 were added to
    // it, which a check built on sums could let through.
    const Case cases[] = {
        { "as the wrapper writes it", hostState (block.getSize(), block), plugin.getSize(), plugin.getSize() + 8, block.getSize() },
        { "an empty block", hostState (0, {}), plugin.getSize(), plugin.getSize() + 8, 0 },
        { "a block claiming all before the zero", hostState (plugin.getSize() + block.getSize(), block),
          0, 8, plugin.getSize() + block.getSize() },
        { "a size past the start", hostState (plugin.getSize() + 1 + block.getSize(), block),
          plugin.getSize() + 8 + block.getSize(), std::nullopt, 0 },
        { "a size of 2^63", hostState ((juce::uint64) 1 << 63, block), plugin.getSize() + 8 + block.getSize(), std::nullopt, 0 },
        { "a size that wraps around", hostState (~(juce::uint64) 0, block), plugin.getSize() + 8 + block.getSize(), std::nullopt, 0 },
        { "no identifier", plugin, plugin.getSize(), std::nullopt, 0 },
        { "only the identifier", juce::MemoryBlock (identifier, std::strlen (identifier)), std::strlen (identifier), std::nullopt, 0 },
    };

    for (const auto& c : cases)
    {
        const auto layout = locate (c.state.getData(), c.state.getSize());
        EXPECT_EQ (layout.pluginStateSize, c.pluginStateSize) << c.what;
        EXPECT_EQ (layout.blockOffset, c.blockOffset) << c.what;
        EXPECT_EQ (layout.blockSize, c.blockSize) << c.what;
        // An offset exists only when a block was found; the block must then end before the trailer
        // begins.
        if (layout.blockOffset)
            EXPECT_LE (*layout.blockOffset + layout.blockSize + trailer, c.state.getSize()) << c.what;
    }
}
