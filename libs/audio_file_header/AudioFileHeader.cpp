#include "audio_file_header/AudioFileHeader.h"

#include <cmath>
#include <cstring>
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

/** Walks the chunks that follow a RIFF or FORM header, handing each one's id, start and size to
    visit with the stream at its contents; stops when visit returns false or the file ends. */
template <typename Visitor>
void walkChunks (juce::InputStream& in, bool bigEndian, Visitor&& visit)
{
    in.setPosition (12);

    for (int chunk = 0; chunk < maximumChunksWalked && ! in.isExhausted(); ++chunk)
    {
        juce::uint8 header[8];
        if (in.read (header, 8) != 8)
            return;

        const auto chunkStart = in.getPosition();
        const auto size = (juce::int64) readUInt32 (header + 4, bigEndian);

        if (! visit (reinterpret_cast<const char*> (header), chunkStart, size))
            return;

        if (! in.setPosition (chunkStart + size + (size & 1)))
            return;
    }
}

void readWave (juce::InputStream& in, Header& header, bool bigEndian)
{
    auto first = true;

    walkChunks (in, bigEndian, [&] (const char* id, juce::int64 chunkStart, juce::int64 size) {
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

    walkChunks (in, true, [&] (const char* id, juce::int64 chunkStart, juce::int64 size) {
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
                    for (int i = 18; i < 22; ++i) // four characters, whatever bytes a file holds
                        header.compression += juce::String::charToString (comm[i] >= 0x20 && comm[i] < 0x7f ? (juce::juce_wchar) comm[i] : '?');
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
        readWave (in, header, header.bigEndian);
    }
    else if (is (0, "fLaC"))
    {
        header.container = Container::flac;
    }
    else if (is (0, "OggS"))
    {
        header.container = Container::ogg;
    }
    else if (is (0, "FORM") && (is (8, "AIFF") || is (8, "AIFC")))
    {
        header.container = is (8, "AIFC") ? Container::aifc : Container::aiff;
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
    if (! header.dataStart.has_value() || header.bytesPerFrame() <= 0 || header.fileSize < 0)
        return std::nullopt;

    return juce::jmax ((juce::int64) 0, header.fileSize - *header.dataStart) / header.bytesPerFrame();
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
    auto digits = juce::String ((juce::int64) std::llround (juce::jlimit (-1.0e15, 1.0e15, rate)));
    const auto sign = digits.startsWithChar ('-') ? juce::String ("-") : juce::String();
    digits = digits.trimCharactersAtStart ("-");

    for (auto position = digits.length() - 3; position > 0; position -= 3)
        digits = digits.substring (0, position) + "," + digits.substring (position);

    return sign + digits + " Hz";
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
