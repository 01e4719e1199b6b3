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
/** A WAV image with an iXML and an axml chunk after its samples, each holding `text`, and the
    RIFF size counting them. */
inline juce::MemoryBlock wavWithXmlChunks (juce::MemoryBlock wav, const std::string& text)
{
    {
        juce::MemoryOutputStream out (wav, true);

        for (const auto* id : { "iXML", "axml" })
        {
            out.write (id, 4);
            out.writeInt ((int) text.size());
            out.write (text.data(), text.size());
            if (text.size() % 2 != 0)
                out.writeByte (0);
        }
    }

    const auto riffSize = juce::ByteOrder::swapIfBigEndian ((juce::uint32) wav.getSize() - 8);
    wav.copyFrom (&riffSize, 4, 4);
    return wav;
}
} // namespace test_support
