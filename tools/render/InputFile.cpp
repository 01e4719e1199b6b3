#include "InputFile.h"

#include "audio_file_header/AudioFileHeader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RenderTool
{
namespace
{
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
} // namespace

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
    const auto reason = audio_file_header::describeRefusal (audio_file_header::read (file),
                                                            { "this tool", "WAV, AIFF, FLAC and Ogg Vorbis" });
    return "Cannot read " + file.getFullPathName() + ": " + reason;
}

std::optional<OverstatedLength> findOverstatedLength (const juce::File& file)
{
    const auto header = audio_file_header::read (file);
    const auto declared = audio_file_header::overstatedFrames (header);

    if (! declared.has_value())
        return std::nullopt;

    return OverstatedLength { *declared, *audio_file_header::framesHeld (header) };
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
