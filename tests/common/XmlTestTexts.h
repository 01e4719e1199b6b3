#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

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

/** Code points in UTF-16 (a pair for each past U+FFFF) or UTF-32 units, in either byte order,
    with the byte-order mark or without, as a text editor may save a file. A lone surrogate
    given is written as it is. */
inline juce::MemoryBlock wideText (const std::vector<juce::uint32>& codePoints, int unitBytes, bool bigEndian, bool withMark)
{
    juce::MemoryOutputStream out;
    const auto put = [&] (juce::uint32 unit)
    {
        for (int b = 0; b < unitBytes; ++b)
            out.writeByte ((char) (unit >> (8 * (bigEndian ? unitBytes - 1 - b : b))));
    };

    if (withMark)
        put (0xfeff);

    for (const auto c : codePoints)
    {
        if (unitBytes == 2 && c >= 0x10000)
        {
            put (0xd800 + ((c - 0x10000) >> 10));
            put (0xdc00 + ((c - 0x10000) & 0x3ff));
        }
        else
        {
            put (c);
        }
    }

    return out.getMemoryBlock();
}

inline juce::MemoryBlock wideText (const juce::String& text, int unitBytes, bool bigEndian, bool withMark)
{
    std::vector<juce::uint32> codePoints;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        codePoints.push_back ((juce::uint32) p.getAndAdvance());
    return wideText (codePoints, unitBytes, bigEndian, withMark);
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
