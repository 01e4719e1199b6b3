#pragma once

#include <cstddef>
#include <optional>

/**
    JUCE's VST3 wrapper appends a block of its own to the state it gives the host:

        [plug-in state] [int64 0] [block] [int64 size of block] "JUCEPrivateData"

    The block is a ValueTree in JUCE's binary form holding one property, "Bypass". JUCE reads it
    with ValueTree::readFromData, which recurses once per nesting level and believes every count,
    so a host state can crash or freeze the host before the plug-in sees it. The wrapper reads it
    here instead: only a flat list of properties is taken; anything else is refused as a whole
    and the plug-in's own state is loaded all the same.

    Plain bytes in, no allocation, no recursion, time linear in the block's size.
*/
namespace wrapper_private_data
{
inline constexpr const char* identifier = "JUCEPrivateData";

/** Where the plug-in's state ends and the wrapper's block lies, in a state from the host. */
struct Layout
{
    /** Bytes from the start that belong to the plug-in. */
    size_t pluginStateSize = 0;
    /** The block, when the state ends with the identifier and a size that fits; else none. */
    std::optional<size_t> blockOffset;
    size_t blockSize = 0;
};

/** A state without the identifier at its end is the plug-in's alone. One whose block size does
    not fit the state is given to the plug-in without the trailer (the size and identifier), and
    without a block. */
Layout locate (const void* state, size_t size);

enum class Problem
{
    none,
    truncated,            // a count, name or value runs past the end of the block
    notThisBlock,         // the tree's type is not the wrapper's identifier
    absurdCount,          // a negative count, more properties than the block could hold, or a malformed count
    nestedChildren,       // the tree has children: never written by the wrapper
    unreadableBypass      // "Bypass" holds something other than a number or a truth value
};

struct Reading
{
    Problem problem = Problem::none;
    /** The stored "Bypass", when the block was accepted and holds it. */
    std::optional<bool> bypass;
};

/** Reads the block's properties; a refusal (problem other than none) carries no values. */
Reading read (const void* block, size_t size);

/** For a log or a test: "nested children". */
const char* describe (Problem problem);
} // namespace wrapper_private_data
