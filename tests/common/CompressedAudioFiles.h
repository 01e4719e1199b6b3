#pragma once

// FLAC and Ogg Vorbis files of the raw tone, written by JUCE's encoders, then taken apart and put
// together again so that a metadata block, a comment header or a page's position can say what a
// test wants: the sizes and counts their readers (libFLAC, libvorbis) take from the file.

#include "common/RawAudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <ogg/ogg.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace test_support
{
/** The raw tone, mono at 48 kHz, encoded by `format` (FLAC or Ogg Vorbis). */
inline juce::MemoryBlock encodeTone (juce::AudioFormat& format, int frames)
{
    juce::AudioBuffer<float> tone (1, frames);
    for (int i = 0; i < frames; ++i)
        tone.setSample (0, i, (float) rawToneSample (i));

    juce::MemoryBlock image;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (image, false), 48000.0, 1, 16, {}, 0));
        jassert (writer != nullptr);
        writer->writeFromAudioSampleBuffer (tone, 0, frames);
    }
    return image;
}

/** One FLAC metadata block: its type (0 stream information … 6 picture, up to 126), its
    contents, and the 24-bit length its header gives when that lies. */
struct FlacBlock
{
    int type = 1;
    juce::MemoryBlock body;
    std::optional<juce::uint32> claimedLength;
};

/** The FLAC file with its stream information block changed by `editInfo` (34 bytes, as the
    format lays them out) and `extra` blocks after it, the last-block flag set on the last one. */
inline juce::MemoryBlock withFlacBlocks (const juce::MemoryBlock& flac, const std::vector<FlacBlock>& extra,
                                         const std::function<void (juce::uint8*)>& editInfo = {})
{
    const auto* bytes = static_cast<const juce::uint8*> (flac.getData());
    jassert (flac.getSize() > 42 && std::memcmp (bytes, "fLaC", 4) == 0);

    // The encoder's own blocks, until the one flagged last; the frames follow.
    std::vector<FlacBlock> blocks;
    size_t at = 4;

    for (bool last = false; ! last && at + 4 <= flac.getSize();)
    {
        last = (bytes[at] & 0x80) != 0;
        const auto length = (size_t) ((bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]);
        blocks.push_back ({ bytes[at] & 0x7f, juce::MemoryBlock (bytes + at + 4, length), {} });
        at += 4 + length;
    }

    if (editInfo)
        editInfo (static_cast<juce::uint8*> (blocks.front().body.getData()));

    blocks.insert (blocks.begin() + 1, extra.begin(), extra.end());

    juce::MemoryOutputStream out;
    out.write ("fLaC", 4);

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const auto length = blocks[i].claimedLength.value_or ((juce::uint32) blocks[i].body.getSize()) & 0xffffff;
        out.writeByte ((char) ((i + 1 == blocks.size() ? 0x80 : 0) | (blocks[i].type & 0x7f)));
        out.writeByte ((char) (length >> 16));
        out.writeByte ((char) (length >> 8));
        out.writeByte ((char) length);
        out.write (blocks[i].body.getData(), blocks[i].body.getSize());
    }

    out.write (bytes + at, flac.getSize() - at);
    return out.getMemoryBlock();
}

/** The 36-bit total of frames in a stream information block's bytes. */
inline void setFlacTotalFrames (juce::uint8* info, juce::uint64 total)
{
    info[13] = (juce::uint8) ((info[13] & 0xf0) | ((total >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        info[14 + i] = (juce::uint8) (total >> (24 - 8 * i));
}

/** The Ogg Vorbis file with each packet handed to `editPacket` (its number, its bytes; the
    comment header is packet 1) and, when given, the last page's position (the stream's length
    in frames to a reader) replaced. Pages end where the encoder's did. */
inline juce::MemoryBlock rewriteOgg (const juce::MemoryBlock& ogg,
                                     const std::function<void (int, std::vector<juce::uint8>&)>& editPacket,
                                     std::optional<juce::int64> lastPosition = {})
{
    struct Packet
    {
        std::vector<juce::uint8> bytes;
        juce::int64 position;
        bool endsPage;
    };

    std::vector<Packet> packets;
    int serial = 0;
    {
        ogg_sync_state sync;
        ogg_sync_init (&sync);
        auto* buffer = ogg_sync_buffer (&sync, (long) ogg.getSize());
        std::memcpy (buffer, ogg.getData(), ogg.getSize());
        ogg_sync_wrote (&sync, (long) ogg.getSize());

        ogg_stream_state stream;
        bool started = false;
        ogg_page page;

        while (ogg_sync_pageout (&sync, &page) == 1)
        {
            if (! started)
            {
                serial = ogg_page_serialno (&page);
                ogg_stream_init (&stream, serial);
                started = true;
            }

            ogg_stream_pagein (&stream, &page);
            ogg_packet packet;
            const auto first = packets.size();

            while (ogg_stream_packetout (&stream, &packet) == 1)
                packets.push_back ({ std::vector<juce::uint8> (packet.packet, packet.packet + packet.bytes), packet.granulepos, false });

            if (packets.size() > first)
                packets.back().endsPage = true;
        }

        if (started)
            ogg_stream_clear (&stream);
        ogg_sync_clear (&sync);
    }

    juce::MemoryOutputStream out;
    ogg_stream_state stream;
    ogg_stream_init (&stream, serial);

    const auto writePages = [&] (bool flush) {
        ogg_page page;
        while (flush ? ogg_stream_flush (&stream, &page) != 0 : ogg_stream_pageout (&stream, &page) != 0)
        {
            out.write (page.header, (size_t) page.header_len);
            out.write (page.body, (size_t) page.body_len);
        }
    };

    for (size_t i = 0; i < packets.size(); ++i)
    {
        auto bytes = packets[i].bytes;
        if (editPacket)
            editPacket ((int) i, bytes);

        const auto last = i + 1 == packets.size();
        ogg_packet packet {};
        packet.packet = bytes.data();
        packet.bytes = (long) bytes.size();
        packet.b_o_s = i == 0 ? 1 : 0;
        packet.e_o_s = last ? 1 : 0;
        packet.granulepos = last && lastPosition.has_value() ? *lastPosition : packets[i].position;
        packet.packetno = (ogg_int64_t) i;
        ogg_stream_packetin (&stream, &packet);

        if (packets[i].endsPage || last)
            writePages (true);
    }

    ogg_stream_clear (&stream);
    return out.getMemoryBlock();
}

/** A Vorbis comment header: the vendor's length as given, its text, a count of comments as
    given, each comment's length as given, then the framing bit. */
inline std::vector<juce::uint8> vorbisCommentHeader (juce::uint32 vendorLength, const std::string& vendor, juce::uint32 count,
                                                     const std::vector<std::pair<juce::uint32, std::string>>& comments)
{
    juce::MemoryOutputStream out;
    out.writeByte (3);
    out.write ("vorbis", 6);
    out.writeInt ((int) vendorLength);
    out.write (vendor.data(), vendor.size());
    out.writeInt ((int) count);
    for (const auto& [length, text] : comments)
    {
        out.writeInt ((int) length);
        out.write (text.data(), text.size());
    }
    out.writeByte (1);

    const auto* data = static_cast<const juce::uint8*> (out.getData());
    return { data, data + out.getDataSize() };
}
} // namespace test_support
