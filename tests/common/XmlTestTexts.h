#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace test_support
{
/** `depth` nested empty elements of one tag, written out without any XML library. */
inline std::string nestedElements (int depth, const std::string& tag = "a")
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<" + tag + ">";

    for (int i = 0; i < depth; ++i)
        text += "</" + tag + ">";

    return text;
}

/** Text in AudioProcessor::copyXmlToBinary's container, with its NUL, written without parsing it. */
inline juce::MemoryBlock binaryXmlContainerOf (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace test_support
