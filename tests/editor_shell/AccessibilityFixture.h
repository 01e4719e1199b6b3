/*
 * Serves one XML fixture from disk through the lookup functions of a ResourceTable, so code that
 * reads embedded resources can be tested with it.
 */
#pragma once

#include "KX_core/assets/ResourceTable.h"

#include <juce_core/juce_core.h>

#include <cstring>

/** A resource table holding one file of the fixtures folder as "accessibility_properties.xml". */
namespace AccessibilityFixture
{
inline const juce::MemoryBlock& fileData()
{
    // Read once, on first use, and kept until the program ends, so the pointers handed out stay
    // valid. A file that can't be read leaves the block empty.
    static const juce::MemoryBlock data = []
    {
        juce::MemoryBlock block;
        juce::File (EDITOR_SHELL_FIXTURES_DIR).getChildFile ("accessibility_properties.xml").loadFileAsData (block);
        return block;
    }();
    return data;
}

inline const char* const names[] { "accessibility_properties_xml" };

inline const char* getNamedResource (const char* name, int& size)
{
    // Cleared first, so an unknown name or an empty file gives null with size 0.
    size = 0;
    if (std::strcmp (name, names[0]) != 0 || fileData().isEmpty())
        return nullptr;
    size = (int) fileData().getSize();
    return static_cast<const char*> (fileData().getData());
}

inline const char* getNamedResourceOriginalFilename (const char* name)
{
    return std::strcmp (name, names[0]) == 0 ? "accessibility_properties.xml" : nullptr;
}

inline ResourceTable table() { return { names, 1, &getNamedResource, &getNamedResourceOriginalFilename }; }
} // namespace AccessibilityFixture
