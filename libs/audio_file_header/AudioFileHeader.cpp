#include "audio_file_header/AudioFileHeader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

namespace audio_file_header
{
namespace
{
constexpr int maximumChunksWalked = 4096;
constexpr juce::int64 sizeChunkMinimum = 28;

juce::uint32 readUInt32 (const juce::uint8* bytes, bool bigEndian)
{
    return bigEndian ? juce::ByteOrder::bigEndianInt (bytes) : juce::ByteOrder::littleEndianInt (bytes);
}

int readUInt16 (const juce::uint8* bytes, bool bigEndian)
{
    return (int) (bigEndian ? juce::ByteOrder::bigEndianShort (bytes) : juce::ByteOrder::littleEndianShort (bytes));
}

/** An IEEE 754 80-bit extended number, as AIFF gives its rate: NaN and infinities included. */
double extendedToDouble (const juce::uint8* bytes)
{
    const auto sign = (bytes[0] & 0x80) != 0 ? -1.0 : 1.0;
    const auto exponent = ((bytes[0] & 0x7f) << 8) | bytes[1];
    juce::uint64 mantissa = 0;
    for (int i = 2; i < 10; ++i)
        mantissa = (mantissa << 8) | bytes[i];

    if (exponent == 0x7fff)
        return (mantissa << 1) != 0 ? std::numeric_limits<double>::quiet_NaN() : sign * std::numeric_limits<double>::infinity();

    return sign * std::ldexp ((double) mantissa, exponent - 16383 - 63);
}

/** A chunk id as text: four characters, '?' for a byte that is not a printable one. */
juce::String idOf (const juce::uint8* bytes)
{
    juce::String id;
    for (int i = 0; i < 4; ++i)
        id += juce::String::charToString (bytes[i] >= 0x20 && bytes[i] < 0x7f ? (juce::juce_wchar) bytes[i] : '?');
    return id;
}

/** Walks the chunks that follow a RIFF or FORM header, handing each one's id, start and size to
    visit with the stream at its contents; stops when visit returns false or the file ends. A
    chunk that runs past the file's end (after visit wanted more) is noted and ends the walk. */
template <typename Visitor>
void walkChunks (juce::InputStream& in, Header& header, Visitor&& visit)
{
    in.setPosition (12);

    for (int chunk = 0; chunk < maximumChunksWalked && ! in.isExhausted(); ++chunk)
    {
        juce::uint8 chunkHeader[8];
        if (in.read (chunkHeader, 8) != 8)
            return;

        const auto chunkStart = in.getPosition();
        const auto size = (juce::int64) readUInt32 (chunkHeader + 4, header.bigEndian || header.isAiffFamily());

        if (! visit (reinterpret_cast<const char*> (chunkHeader), chunkStart, size))
            return;

        if (header.fileSize >= 0 && chunkStart + size > header.fileSize)
        {
            header.overrun = OverrunChunk { idOf (chunkHeader), chunkStart - 8, (juce::uint64) size, header.fileSize - chunkStart };
            return;
        }

        if (! in.setPosition (chunkStart + size + (size & 1)))
            return;
    }

    header.chunkLimitReached = ! in.isExhausted();
}

void readWave (juce::InputStream& in, Header& header)
{
    const auto bigEndian = header.bigEndian;
    auto first = true;

    walkChunks (in, header, [&] (const char* id, juce::int64 chunkStart, juce::int64 size) {
        const auto isFirst = std::exchange (first, false);

        if (header.container == Container::rf64 && isFirst && std::memcmp (id, "ds64", 4) == 0)
        {
            header.sizeChunkLength = size;
            juce::uint8 sizes[16] = {};

            if (size >= sizeChunkMinimum && in.read (sizes, 16) == 16)
            {
                header.hasSizeChunk = true;
                header.riffSize64 = juce::ByteOrder::littleEndianInt64 (sizes);
                header.dataSize64 = juce::ByteOrder::littleEndianInt64 (sizes + 8);
            }
            return true;
        }

        if (std::memcmp (id, "fmt ", 4) == 0)
        {
            header.formatChunkAt = chunkStart - 8;
            juce::uint8 fmt[40] = {};

            if (const auto got = in.read (fmt, (int) juce::jmin ((juce::int64) sizeof (fmt), size)); got >= 16)
            {
                header.hasFormat = true;
                const auto tag = readUInt16 (fmt, bigEndian);
                // WAVE_FORMAT_EXTENSIBLE: the real format is the first two bytes of its sub-format.
                header.formatTag = tag == 0xfffe && got >= 26 ? readUInt16 (fmt + 24, bigEndian) : tag;
                header.numChannels = readUInt16 (fmt + 2, bigEndian);
                header.sampleRate = (double) readUInt32 (fmt + 4, bigEndian);
                header.blockAlign = readUInt16 (fmt + 12, bigEndian);
                header.bitsPerSample = readUInt16 (fmt + 14, bigEndian);
            }
            return true;
        }

        if (std::memcmp (id, "data", 4) == 0)
        {
            header.dataChunkAt = chunkStart - 8;
            header.dataStart = chunkStart;
            const auto bytes = header.container == Container::rf64 && header.hasSizeChunk ? header.dataSize64 : (juce::uint64) size;

            if (header.bytesPerFrame() > 0)
                header.declaredFrames = bytes / (juce::uint64) header.bytesPerFrame();
            return false;
        }

        return true;
    });
}

void readAiff (juce::InputStream& in, Header& header)
{
    std::optional<juce::uint64> frames;

    walkChunks (in, header, [&] (const char* id, juce::int64 chunkStart, juce::int64 size) {
        if (std::memcmp (id, "COMM", 4) == 0)
        {
            header.formatChunkAt = chunkStart - 8;
            juce::uint8 comm[22] = {};

            if (const auto got = in.read (comm, (int) juce::jmin ((juce::int64) sizeof (comm), size)); got >= 18)
            {
                header.hasFormat = true;
                header.numChannels = readUInt16 (comm, true);
                frames = readUInt32 (comm + 2, true);
                header.bitsPerSample = readUInt16 (comm + 6, true);
                header.sampleRate = extendedToDouble (comm + 8);
                header.blockAlign = (int) ((header.numChannels * header.bitsPerSample) >> 3);

                if (got >= 22)
                    header.compression = idOf (comm + 18); // four characters, whatever bytes a file holds
            }
        }
        else if (std::memcmp (id, "SSND", 4) == 0)
        {
            header.dataChunkAt = chunkStart - 8;
            // The sound data starts after the chunk's offset and block-size fields, plus that offset.
            juce::uint8 offset[4];
            if (in.read (offset, 4) == 4)
                header.dataStart = chunkStart + 8 + (juce::int64) juce::ByteOrder::bigEndianInt (offset);
        }

        return ! (header.hasFormat && header.dataStart.has_value());
    });

    header.declaredFrames = frames;
}

juce::String flacBlockName (int type)
{
    const char* names[] = { "stream information", "padding", "application", "seek table", "Vorbis comment", "cue sheet", "picture" };
    return type < (int) std::size (names) ? juce::String (names[type]) : "type " + juce::String (type);
}

/** FLAC's metadata blocks from `start` ("fLaC"), as its decoder walks them: the first must be
    the stream information (rate, channels, bits and total frames), the one flagged last is
    followed by the first audio frame. */
void readFlac (juce::InputStream& in, Header& header, juce::int64 start)
{
    header.formatChunkAt = start;
    auto position = start + 4;

    for (int block = 0; block < maximumChunksWalked; ++block)
    {
        juce::uint8 blockHeader[4];
        if (! in.setPosition (position) || in.read (blockHeader, 4) != 4)
            return;

        const auto last = (blockHeader[0] & 0x80) != 0;
        const auto type = blockHeader[0] & 0x7f;
        const auto length = (juce::int64) ((blockHeader[1] << 16) | (blockHeader[2] << 8) | blockHeader[3]);

        if (block == 0)
        {
            // After the block and frame size limits (10 bytes): 20 bits of rate, 3 of channels
            // less one, 5 of bits less one, 36 of total frames (0 when the encoder did not know).
            juce::uint8 info[18];
            if (type != 0 || length < 34 || in.read (info, 18) != 18)
            {
                header.metadataFault = "its first metadata block is not its stream information";
                return;
            }

            const auto packed = juce::ByteOrder::bigEndianInt64 (info + 10);
            header.hasFormat = true;
            header.sampleRate = (double) (packed >> 44);
            header.numChannels = (juce::int64) ((packed >> 41) & 7) + 1;
            header.bitsPerSample = (int) ((packed >> 36) & 31) + 1;

            if (const auto total = packed & 0xfffffffffull; total > 0)
                header.declaredFrames = total;
        }
        else if (type == 0 || type == 127)
        {
            header.metadataFault = type == 0 ? "it has a second stream information block" : "it has a metadata block of the invalid type 127";
            return;
        }

        if (header.fileSize >= 0 && position + 4 + length > header.fileSize)
        {
            header.overrun = OverrunChunk { "metadata block (" + flacBlockName (type) + ")", position, (juce::uint64) length,
                                            header.fileSize - position - 4 };
            return;
        }

        position += 4 + length;

        if (last)
        {
            // Every audio frame starts with the 14-bit sync code 11111111111110.
            juce::uint8 sync[2];
            header.dataChunkAt = position;

            if (in.setPosition (position) && in.read (sync, 2) == 2 && sync[0] == 0xff && (sync[1] & 0xfe) == 0xf8)
                header.dataStart = position;
            else
                header.metadataFault = "no audio frame starts where its metadata ends (byte " + juce::String (position)
                                       + "), so the length of one of its blocks is wrong";
            return;
        }
    }

    header.chunkLimitReached = true;
}

/** Where a FLAC stream starts after an ID3v2 tag in front of it (its size is 28 bits, seven to a
    byte), as FLAC's decoder skips one; -1 when the bytes are no such tag followed by "fLaC". */
juce::int64 flacAfterTag (juce::InputStream& in, const char* head)
{
    if (std::memcmp (head, "ID3", 3) != 0)
        return -1;

    const auto* bytes = reinterpret_cast<const juce::uint8*> (head);
    if (((bytes[6] | bytes[7] | bytes[8] | bytes[9]) & 0x80) != 0)
        return -1;

    const auto size = (juce::int64) ((bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9]);
    const auto start = 10 + size + ((bytes[5] & 0x10) != 0 ? 10 : 0); // a footer, when flagged
    char magic[4];
    return in.setPosition (start) && in.read (magic, 4) == 4 && std::memcmp (magic, "fLaC", 4) == 0 ? start : -1;
}

/** 1234567 as "1,234,567". */
juce::String grouped (juce::uint64 number)
{
    auto digits = juce::String (number);

    for (auto position = digits.length() - 3; position > 0; position -= 3)
        digits = digits.substring (0, position) + "," + digits.substring (position);

    return digits;
}

juce::String bytes (juce::uint64 count)
{
    return grouped (count) + (count == 1 ? " byte" : " bytes");
}

bool readsEncoding (const Header& header)
{
    if (header.isAiffFamily())
    {
        const auto& c = header.compression;
        return c.isEmpty() || c == "NONE" || c == "twos" || c == "sowt" || c == "fl32" || c == "FL32";
    }

    return (header.formatTag == 1 || header.formatTag == 3) && header.bitsPerSample > 0 && header.bitsPerSample <= 32;
}

/** The highest rate JUCE's readers take from the header: WAV's field is read as a signed 32-bit
    number, AIFF's exponent is capped below 2^30. */
double highestReadableRate (const Header& header)
{
    return header.isAiffFamily() ? 1073741824.0 : 2147483647.0;
}
} // namespace

int Header::bytesPerFrame() const noexcept
{
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) std::numeric_limits<int>::max(), (numChannels * bitsPerSample) / 8);
}

Header read (juce::InputStream& in)
{
    Header header;
    header.fileSize = in.getTotalLength();

    char head[12] = {};
    if (in.read (head, 12) != 12)
        return header;

    const auto is = [&] (int offset, const char* tag) { return std::memcmp (head + offset, tag, 4) == 0; };

    if ((is (0, "RIFF") || is (0, "RF64") || is (0, "RIFX")) && is (8, "WAVE"))
    {
        header.container = is (0, "RF64") ? Container::rf64 : Container::wave;
        header.bigEndian = is (0, "RIFX");

        if (header.container == Container::wave) // RF64's sizes are in its ds64 chunk
        {
            header.containerSize = readUInt32 (reinterpret_cast<const juce::uint8*> (head + 4), header.bigEndian);
            header.containerEnd = 8 + (juce::int64) header.containerSize;
        }

        readWave (in, header);
    }
    else if (is (0, "fLaC"))
    {
        header.container = Container::flac;
        readFlac (in, header, 0);
    }
    else if (const auto tagged = flacAfterTag (in, head); tagged >= 0)
    {
        header.container = Container::flac;
        readFlac (in, header, tagged);
    }
    else if (is (0, "OggS"))
    {
        header.container = Container::ogg;
    }
    else if (is (0, "FORM") && (is (8, "AIFF") || is (8, "AIFC")))
    {
        header.container = is (8, "AIFC") ? Container::aifc : Container::aiff;
        header.containerSize = readUInt32 (reinterpret_cast<const juce::uint8*> (head + 4), true);
        header.containerEnd = 8 + (juce::int64) (juce::int32) header.containerSize; // JUCE reads it signed
        readAiff (in, header);
    }

    return header;
}

Header read (const juce::File& file)
{
    juce::FileInputStream in (file);
    return in.failedToOpen() ? Header {} : read (in);
}

std::optional<juce::int64> framesHeld (const Header& header)
{
    if (! (header.isWaveFamily() || header.isAiffFamily()) || ! header.dataStart.has_value() || header.bytesPerFrame() <= 0
        || header.fileSize < 0)
        return std::nullopt;

    return juce::jmax ((juce::int64) 0, header.fileSize - *header.dataStart) / header.bytesPerFrame();
}

std::optional<juce::int64> mostFramesHeld (const Header& header)
{
    if (header.fileSize < 0)
        return std::nullopt;

    if (header.container == Container::flac)
        return header.fileSize / 10 * 65536;

    if (header.container == Container::ogg)
        return header.fileSize / 2 * 4096;

    return framesHeld (header);
}

std::optional<juce::uint64> overstatedFrames (const Header& header)
{
    const auto held = framesHeld (header);

    if (! held.has_value() || ! header.declaredFrames.has_value() || *header.declaredFrames <= (juce::uint64) *held)
        return std::nullopt;

    return header.declaredFrames;
}

juce::String describeEncoding (const Header& header)
{
    const auto bits = juce::String (header.bitsPerSample) + "-bit ";

    if (header.isAiffFamily())
    {
        const auto& c = header.compression;
        if (c.isEmpty() || c == "NONE" || c == "twos" || c == "sowt") return bits + "integer";
        if (c == "fl32" || c == "FL32") return "32-bit floating-point";
        if (c == "fl64" || c == "FL64") return "64-bit floating-point";
        if (c == "ulaw" || c == "ULAW") return "mu-law";
        if (c == "alaw" || c == "ALAW") return "A-law";
        return "\"" + c.trim() + "\"-compressed";
    }

    switch (header.formatTag)
    {
        case 1: return bits + "integer";
        case 3: return bits + "floating-point";
        case 2: return "ADPCM";
        case 6: return "A-law";
        case 7: return "mu-law";
        case 0x55: return "MP3";
        default: return "format code " + juce::String (header.formatTag) + ", " + bits.trim();
    }
}

juce::String hertz (double rate)
{
    const auto whole = (juce::int64) std::llround (juce::jlimit (-1.0e15, 1.0e15, rate));
    return (whole < 0 ? "-" : "") + grouped ((juce::uint64) std::abs (whole)) + " Hz";
}

juce::String describeUnreadableStructure (const Header& header, const Reader& reader)
{
    const auto missing = [&] (const juce::String& formatPart, const juce::String& audioPart) {
        return header.formatChunkAt < 0 ? (header.dataChunkAt < 0 ? formatPart + " and " + audioPart : formatPart) : audioPart;
    };
    const auto overrun = [&] (const juce::String& what, const juce::String& lost) {
        const auto& chunk = *header.overrun;
        return "its " + what + " gives " + bytes (chunk.size) + " where " + grouped ((juce::uint64) chunk.bytesLeft)
               + (chunk.bytesLeft == 1 ? " is" : " are") + " left in the file, so its " + lost + " cannot be found";
    };

    if (header.container == Container::flac)
    {
        if (header.overrun.has_value())
            return overrun (header.overrun->id, "audio frames");

        if (header.metadataFault.isNotEmpty())
            return "it is a damaged FLAC file: " + header.metadataFault;

        if (header.hasFormat && ! header.declaredFrames.has_value() && ! header.chunkLimitReached)
            return "its FLAC header does not give its length (a stream written before its end was known), which "
                   + reader.name + " needs; a FLAC encoder writes it when it encodes a file";

        return {};
    }

    // A big-endian WAV is refused as such: no reader here reads one.
    if ((! header.isWaveFamily() && ! header.isAiffFamily()) || header.bigEndian)
        return {};

    const auto aiff = header.isAiffFamily();
    const auto before = [&] (juce::int64 at) { return at >= 0 && header.containerEnd.has_value() && *header.containerEnd <= at; };

    if (before (header.formatChunkAt) || before (header.dataChunkAt))
        return "its " + juce::String (aiff ? "FORM" : "RIFF") + " size field gives " + bytes (header.containerSize)
               + (aiff && (juce::int32) header.containerSize < 0 ? ", a negative number to a reader" : "")
               + ", which ends the file before its " + (before (header.formatChunkAt) ? "format chunk" : "audio data");

    if (header.overrun.has_value() && (header.formatChunkAt < 0 || header.dataChunkAt < 0))
        return overrun ("\"" + header.overrun->id + "\" chunk", missing ("format chunk", "audio data"));

    if (! aiff && header.dataStart.has_value() && header.formatChunkAt < 0)
        return "it is a damaged WAV file: its audio data comes before any format chunk (fmt)";

    if (header.formatChunkAt >= 0 && header.dataChunkAt < 0 && ! header.chunkLimitReached)
        return "it is a damaged " + juce::String (aiff ? "AIFF" : "WAV") + " file: it has no audio data (no \"" + (aiff ? "SSND" : "data")
               + "\" chunk)";

    return {};
}

juce::String describeRefusal (const Header& header, const Reader& reader)
{
    const auto kind = header.isAiffFamily() ? juce::String ("AIFF") : juce::String ("WAV");

    if (header.container == Container::none)
        return "it is not an audio file in a format " + reader.name + " reads (" + reader.formats + ")";

    if (header.container == Container::flac || header.container == Container::ogg)
        return "it is a damaged or unsupported " + juce::String (header.container == Container::flac ? "FLAC" : "Ogg") + " file";

    if (header.bigEndian)
        return "it is a big-endian WAV file (RIFX), which " + reader.name + " does not read";

    if (header.container == Container::rf64)
    {
        if (header.sizeChunkLength < 0)
            return "it is an RF64 WAV file without the size chunk (ds64) that must come first, so where its audio ends is unknown";

        if (! header.hasSizeChunk)
            return "its RF64 size chunk (ds64) is cut short: " + juce::String (header.sizeChunkLength) + " bytes where "
                   + juce::String (sizeChunkMinimum) + " are needed";

        // Its size counts from byte 8: what lies beyond is not part of the file for a reader.
        const auto end = (double) header.riffSize64 + 8.0;
        const auto before = [&] (juce::int64 at) { return at >= 0 && end <= (double) at; };

        if (before (header.formatChunkAt) || before (header.dataChunkAt))
            return "its RF64 size chunk (ds64) gives a file size of " + juce::String ((juce::uint64) header.riffSize64)
                   + " bytes, which ends before its " + (before (header.formatChunkAt) ? "format chunk" : "audio data");
    }

    if (const auto structure = describeUnreadableStructure (header, reader); structure.isNotEmpty())
        return structure;

    if (! header.hasFormat)
        return "it is a damaged " + kind + " file: its format chunk (" + (header.isAiffFamily() ? "COMM" : "fmt") + ") is missing or cut short";

    if (header.numChannels <= 0)
        return "its header gives 0 channels";

    const auto rate = header.sampleRate;

    if (std::isnan (rate))
        return "its header gives a sample rate that is not a number";

    if (std::isinf (rate))
        return "its header gives an infinite sample rate";

    if (rate < 1.0 || rate >= highestReadableRate (header))
        return "its header gives a sample rate of " + hertz (rate) + (rate < 1.0 ? juce::String() : juce::String (", beyond any audio file's"));

    if (! readsEncoding (header))
        return "it is " + juce::String (header.isAiffFamily() ? "an AIFF" : "a WAV") + " file of " + describeEncoding (header)
               + " samples, which " + reader.name + " does not read (it reads 8- to 32-bit integer and 32-bit floating-point "
               + reader.formats + ")";

    if (header.bytesPerFrame() <= 0)
        return "its header gives " + juce::String (header.bitsPerSample) + " bits per sample";

    return "it is a damaged " + kind + " file";
}
} // namespace audio_file_header
