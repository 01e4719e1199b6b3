#pragma once

// WAV and AIFF files put together chunk by chunk, so that any chunk's size field, or a count
// inside it, can say what a test wants: the metadata chunks JUCE's readers know, each with its
// own layout, and the format and sample chunks around them.

#include "common/RawAudioFiles.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace test_support
{
/** One chunk: its four-character id, its contents, and the size its header gives when that lies. */
struct FileChunk
{
    std::string id;
    juce::MemoryBlock body;
    std::optional<juce::uint32> claimedSize;
};

enum class Container
{
    wav, // "RIFF" … "WAVE", little-endian sizes
    aiff // "FORM" … "AIFF", big-endian sizes
};

/** The file of these chunks, each padded to an even length; the container's size counts them
    all unless claimedContainerSize says otherwise. */
inline juce::MemoryBlock assembleChunks (Container container, const std::vector<FileChunk>& chunks,
                                         std::optional<juce::uint32> claimedContainerSize = {})
{
    const auto aiff = container == Container::aiff;
    juce::MemoryOutputStream body;
    body.write (aiff ? "AIFF" : "WAVE", 4);

    for (const auto& chunk : chunks)
    {
        jassert (chunk.id.size() == 4);
        body.write (chunk.id.data(), 4);
        const auto size = chunk.claimedSize.value_or ((juce::uint32) chunk.body.getSize());
        aiff ? body.writeIntBigEndian ((int) size) : body.writeInt ((int) size);
        body.write (chunk.body.getData(), chunk.body.getSize());
        if (chunk.body.getSize() % 2 != 0)
            body.writeByte (0);
    }

    juce::MemoryOutputStream out;
    out.write (aiff ? "FORM" : "RIFF", 4);
    const auto size = claimedContainerSize.value_or ((juce::uint32) body.getDataSize());
    aiff ? out.writeIntBigEndian ((int) size) : out.writeInt ((int) size);
    out.write (body.getData(), body.getDataSize());
    return out.getMemoryBlock();
}

/** The format and sample chunks of a mono 16-bit file at 48 kHz holding `frames` of the raw tone. */
inline std::vector<FileChunk> audioChunks (Container container, int frames)
{
    juce::MemoryOutputStream format, samples;

    if (container == Container::wav)
    {
        format.writeShort (1); // integer samples
        format.writeShort (1);
        format.writeInt (48000);
        format.writeInt (48000 * 2);
        format.writeShort (2);
        format.writeShort (16);

        for (int i = 0; i < frames; ++i)
            samples.writeShort ((short) (rawToneSample (i) * 32767.0));

        return { { "fmt ", format.getMemoryBlock(), {} }, { "data", samples.getMemoryBlock(), {} } };
    }

    format.writeShortBigEndian (1);
    format.writeIntBigEndian (frames);
    format.writeShortBigEndian (16);
    RawAiff::writeExtended (format, 48000.0);

    samples.writeIntBigEndian (0); // offset
    samples.writeIntBigEndian (0); // block size
    for (int i = 0; i < frames; ++i)
        samples.writeShortBigEndian ((short) (rawToneSample (i) * 32767.0));

    return { { "COMM", format.getMemoryBlock(), {} }, { "SSND", samples.getMemoryBlock(), {} } };
}

/** Bytes written in a chunk's own order: little-endian for WAV, big-endian for AIFF. */
class ChunkBody
{
public:
    explicit ChunkBody (Container c) : bigEndian (c == Container::aiff) {}

    ChunkBody& u8 (int v) { out.writeByte ((char) v); return *this; }
    ChunkBody& u16 (int v) { bigEndian ? out.writeShortBigEndian ((short) v) : out.writeShort ((short) v); return *this; }
    ChunkBody& u32 (juce::uint32 v) { bigEndian ? out.writeIntBigEndian ((int) v) : out.writeInt ((int) v); return *this; }
    ChunkBody& text (const std::string& s) { out.write (s.data(), s.size()); return *this; }
    ChunkBody& zeros (size_t n) { for (size_t i = 0; i < n; ++i) out.writeByte (0); return *this; }
    /** A sub-chunk inside a chunk (LIST's INFO and adtl entries): id, size as given, contents. */
    ChunkBody& sub (const std::string& id, juce::uint32 size, const std::string& contents)
    {
        return text (id).u32 (size).text (contents);
    }

    juce::MemoryBlock block() const { return out.getMemoryBlock(); }

private:
    bool bigEndian;
    juce::MemoryOutputStream out;
};

/** A chunk of `kind` whose inner counts and lengths are `count` where the layout has one (a cue
    chunk's points, a LIST entry's size, a MARK chunk's markers…), and plausible otherwise. */
inline FileChunk metadataChunk (Container container, const std::string& kind, juce::uint32 count)
{
    ChunkBody b (container);
    const auto small = [] (juce::uint32 n, juce::uint32 most) { return juce::jmin (n, most); };

    if (container == Container::wav)
    {
        if (kind == "bext") // description, originator… (602 bytes), then the coding history
            b.text ("a description").zeros (602 - 13).text (std::string (small (count, 64), 'h'));
        else if (kind == "smpl") // nine numbers, the ninth the count of 24-byte loops that follow
            b.zeros (28).u32 (count).u32 (0).zeros (24);
        else if (kind == "inst" || kind == "INST")
            b.u8 ((int) count).u8 (0).u8 (6).u8 (0).u8 (127).u8 (1).u8 (127);
        else if (kind == "cue ") // a count of 24-byte points
            b.u32 (count).zeros (24);
        else if (kind == "LIST") // INFO entries, the first one's size as given
            b.text ("INFO").sub ("INAM", count, "a name").sub ("ICMT", 9, "a comment");
        else if (kind == "adtl") // a label, a note and a text region, the label's size as given
            return { "LIST", ChunkBody (container).text ("adtl").sub ("labl", count, std::string ("\1\0\0\0label", 9))
                                 .sub ("note", 9, std::string ("\1\0\0\0note!", 9)).sub ("ltxt", 3, std::string ("\1\0\0", 3)).block(), {} };
        else if (kind == "acid")
            b.u32 (count).u16 (60).u16 (0).zeros (4).u32 (count).u16 (4).u16 (4).zeros (4);
        else if (kind == "Trkn" || kind == "iXML" || kind == "axml")
            b.text ("<a>" + std::string (small (count, 64), 'x') + "</a>");
        else
            b.u32 (count).text ("something");

        return { kind == "adtl" ? "LIST" : kind, b.block(), {} };
    }

    if (kind == "MARK") // a count of markers: id, position, Pascal string
        b.u16 ((int) count).u16 (1).u32 (0).u8 (5).text ("start");
    else if (kind == "COMT") // a count of comments: time, marker, length, text
        b.u16 ((int) count).u32 (0).u16 (0).u16 ((int) count).text ("note");
    else if (kind == "INST")
        b.u8 (60).u8 (0).u8 (0).u8 (127).u8 (1).u8 (127).u16 (0).zeros (12);
    else if (kind == "basc")
        b.u32 (1).u32 (count).u16 (60).u16 (1).u16 (4).u16 (4).u16 (2).zeros (66);
    else if (kind == "cate")
        b.u32 (count).text ("Rock/Blues").zeros (40);
    else if (kind == "APPL")
        b.text ("stoc").text ("something");
    else
        b.text (std::string (small (count, 64), 'c'));

    return { kind, b.block(), {} };
}

inline const std::vector<std::string> wavMetadataKinds = { "bext", "smpl", "inst", "INST", "cue ", "LIST", "adtl", "acid",
                                                           "Trkn", "iXML", "axml", "JUNK", "fact", "PAD ", "umid", "what" };
inline const std::vector<std::string> aiffMetadataKinds = { "MARK", "COMT", "INST", "basc", "cate", "APPL", "NAME",
                                                            "AUTH", "(c) ", "ANNO", "ID3 ", "what" };
} // namespace test_support
