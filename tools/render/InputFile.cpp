#include "InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RenderTool
{
namespace
{
constexpr int maximumChunksWalked = 4096;

juce::uint32 readUInt32 (const juce::uint8* bytes, bool bigEndian)
{
    return bigEndian ? juce::ByteOrder::bigEndianInt (bytes) : juce::ByteOrder::littleEndianInt (bytes);
}

juce::String describeEncoding (int formatTag, int bitsPerSample)
{
    const auto bits = juce::String (bitsPerSample) + "-bit ";

    switch (formatTag)
    {
        case 1: return bits + "integer";
        case 3: return bits + "floating-point";
        case 2: return "ADPCM";
        case 6: return "A-law";
        case 7: return "mu-law";
        case 0x55: return "MP3";
        default: return "format code " + juce::String (formatTag) + ", " + bits.trim();
    }
}

struct StatResult
{
    bool exists = false;
    mode_t mode = 0;
};

StatResult statOf (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    return { true, info.st_mode };
}

juce::String describeKind (mode_t mode)
{
    if (S_ISDIR (mode)) return "a folder";
    if (S_ISFIFO (mode)) return "a FIFO (named pipe)";
    if (S_ISSOCK (mode)) return "a socket";
    if (S_ISCHR (mode)) return "a character device";
    if (S_ISBLK (mode)) return "a block device";
    return "not a regular file";
}

/** Walks the chunks that follow a RIFF or FORM header, handing each one's id and size to
    visit with the stream at its contents; stops when visit returns false or the file ends. */
template <typename Visitor>
void walkChunks (juce::FileInputStream& in, bool bigEndian, Visitor&& visit)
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

AudioFileLayout readWaveLayout (juce::FileInputStream& in, bool bigEndian)
{
    AudioFileLayout layout;
    layout.isWave = true;

    const auto readShort = [bigEndian] (const juce::uint8* bytes) {
        return (int) (bigEndian ? juce::ByteOrder::bigEndianShort (bytes) : juce::ByteOrder::littleEndianShort (bytes));
    };

    walkChunks (in, bigEndian, [&] (const char* id, juce::int64 chunkStart, juce::int64 size) {
        if (std::memcmp (id, "data", 4) == 0)
        {
            layout.dataStart = chunkStart;
            return false;
        }

        if (std::memcmp (id, "fmt ", 4) == 0)
        {
            juce::uint8 fmt[40] = {};

            if (const auto got = in.read (fmt, (int) juce::jmin ((juce::int64) sizeof (fmt), size)); got >= 16)
            {
                // WAVE_FORMAT_EXTENSIBLE: the real format is the first two bytes of its sub-format.
                const auto tag = readShort (fmt);
                layout.encoding = describeEncoding (tag == 0xfffe && got >= 26 ? readShort (fmt + 24) : tag, readShort (fmt + 14));
            }
        }

        return true;
    });

    return layout;
}

AudioFileLayout readAiffLayout (juce::FileInputStream& in)
{
    AudioFileLayout layout;

    walkChunks (in, true, [&] (const char* id, juce::int64 chunkStart, juce::int64) {
        if (std::memcmp (id, "SSND", 4) != 0)
            return true;

        // The sound data starts after the chunk's offset and block-size fields, plus that offset.
        juce::uint8 offset[4];
        if (in.read (offset, 4) == 4)
            layout.dataStart = chunkStart + 8 + (juce::int64) juce::ByteOrder::bigEndianInt (offset);
        return false;
    });

    return layout;
}
} // namespace

AudioFileLayout readAudioFileLayout (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return {};

    char head[12] = {};
    if (in.read (head, 12) != 12)
        return {};

    const auto is = [&] (int offset, const char* tag) { return std::memcmp (head + offset, tag, 4) == 0; };

    if ((is (0, "RIFF") || is (0, "RF64") || is (0, "RIFX")) && is (8, "WAVE"))
        return readWaveLayout (in, is (0, "RIFX"));

    if (is (0, "FORM") && (is (8, "AIFF") || is (8, "AIFC")))
        return readAiffLayout (in);

    return {};
}

juce::String checkInputFile (const juce::File& file)
{
    const auto name = file.getFullPathName();
    const auto status = statOf (file);

    if (! status.exists)
        return "Input file not found: " + name;

    if (! S_ISREG (status.mode))
        return "Cannot read " + name + ": it is " + describeKind (status.mode) + ", not an audio file";

    // Opened without blocking and closed again: the readers open it for themselves.
    const auto descriptor = ::open (name.toRawUTF8(), O_RDONLY | O_NONBLOCK);

    if (descriptor < 0)
        return "Cannot read " + name + ": " + juce::String (std::strerror (errno));

    ::close (descriptor);
    return {};
}

juce::String describeUndecodableInput (const juce::File& file)
{
    const auto layout = readAudioFileLayout (file);
    const auto prefix = "Cannot read " + file.getFullPathName() + ": ";

    if (layout.isWave && layout.encoding.isNotEmpty())
        return prefix + "a WAV file of " + layout.encoding + " samples, which this tool does not read "
               + "(it reads 8- to 32-bit integer and 32-bit floating-point WAV, AIFF, FLAC and Ogg Vorbis)";

    if (layout.isWave)
        return prefix + "a damaged WAV file (its format chunk is missing or cut short)";

    return prefix + "not an audio file in a format this tool reads (WAV, AIFF, FLAC, Ogg Vorbis)";
}

std::optional<juce::int64> countFramesHeld (const juce::File& file, int bytesPerFrame)
{
    const auto layout = readAudioFileLayout (file);

    if (! layout.dataStart.has_value() || bytesPerFrame <= 0)
        return std::nullopt;

    return juce::jmax ((juce::int64) 0, file.getSize() - *layout.dataStart) / bytesPerFrame;
}

std::optional<OutputTarget> classifyOutputTarget (const juce::File& file, juce::String& error)
{
    const auto status = statOf (file);

    if (! status.exists || S_ISREG (status.mode))
        return OutputTarget::regularFile;

    if (S_ISCHR (status.mode))
        return OutputTarget::device;

    error = "Cannot write to " + file.getFullPathName() + ": it is " + describeKind (status.mode) + ", not a file";
    return std::nullopt;
}
} // namespace RenderTool
