#include "InputFile.h"

#include "RenderOptions.h"
#include "audio_file_reading/AudioFileReading.h"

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

std::variant<InputAudio, juce::String> openInput (const juce::File& file, std::optional<double> requestedRate)
{
    if (const auto problem = checkInputFile (file); problem.isNotEmpty())
        return problem;

    const auto name = file.getFullPathName();
    auto opened = audio_file_reading::open (file, { "this tool", "WAV, AIFF, FLAC and Ogg Vorbis" });

    if (opened.reader == nullptr)
        return "Cannot read " + name + ": " + opened.refusal;

    InputAudio input;
    input.reader = std::move (opened.reader);
    auto& reader = input.reader;

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return "Cannot render " + name + ": it has " + juce::String (reader->numChannels) + " channels; expected mono or stereo";

    // JUCE's readers never advance through a frame larger than their buffer: an AIFF header
    // that gives thousands of bits per sample would hold the tool for good.
    if (reader->bitsPerSample < 8 || reader->bitsPerSample > 32)
    {
        // As the header writes it: JUCE's AIFF reader takes 60000 as a negative number.
        const auto& header = opened.header;
        return "Cannot render " + name + ": its header gives "
               + juce::String (header.hasFormat ? (juce::int64) header.bitsPerSample : (juce::int64) reader->bitsPerSample)
               + " bits per sample; this tool reads 8 to 32";
    }

    if (! (reader->sampleRate >= lowestFileRate && reader->sampleRate <= highestFileRate))
        return "Cannot render " + name + ": its header gives a sample rate of " + juce::String ((juce::int64) reader->sampleRate)
               + " Hz; this tool reads files from " + juce::String (lowestFileRate) + " to " + juce::String (highestFileRate) + " Hz";

    if (! requestedRate.has_value() && ! isProcessingRate (reader->sampleRate))
        return "Cannot render " + name + " at its own rate of " + juce::String ((juce::int64) reader->sampleRate)
               + " Hz: the plug-in is made for " + describeProcessingRates()
               + " (below 44 kHz it plays silence); render at one of those with --rate";

    input.lengthInSamples = reader->lengthInSamples;

    // The header's length may claim more than the file holds (JUCE's AIFF reader even takes
    // a count above 2^31 as negative; a FLAC or Ogg file may claim hours in a few bytes): render
    // only what is there, or what its bytes can hold at most.
    if (const auto overstated = opened.overstatedFrames; overstated.has_value() && opened.framesHeld.has_value())
    {
        const auto held = juce::String (*opened.framesHeld);
        input.warning = "Warning: the header of " + name + " gives " + juce::String (*overstated) + " samples but the file "
                        + (opened.framesHeldIsExact ? "holds only " + held + " (it is cut short, or its header is wrong); rendering the "
                                                          + held + " it holds"
                                                    : "can hold at most " + held + " (its header is wrong); rendering at most those");
        input.lengthInSamples = *opened.framesHeld;
    }

    if (input.lengthInSamples <= 0)
        return "Cannot render " + name + ": it holds no audio";

    return input;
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
