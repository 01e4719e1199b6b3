#include "audio_file_reading/AudioFileReading.h"

#include <typeinfo>

namespace audio_file_reading
{
namespace
{
using audio_file_header::Container;

bool isPcmContainer (Container container)
{
    return container == Container::wave || container == Container::rf64 || container == Container::aiff || container == Container::aifc;
}

/** The decoder for bytes of this container: the one its first bytes name, none for bytes that
    start as no format read here does. FLAC's and Ogg's decoders would look for their stream
    further in, and a stream found there would escape the header's checks. */
std::unique_ptr<juce::AudioFormat> decoderFor (Container container)
{
    switch (container)
    {
        case Container::wave:
        case Container::rf64: return std::make_unique<juce::WavAudioFormat>();
        case Container::aiff:
        case Container::aifc: return std::make_unique<juce::AiffAudioFormat>();
        case Container::flac: return std::make_unique<juce::FlacAudioFormat>();
        case Container::ogg: return std::make_unique<juce::OggVorbisAudioFormat>();
        case Container::none: break;
    }

    return {};
}

/** "a WAV file", "an AIFF file"…: what bytes of this container are, for a refusal. */
juce::String describeContainer (Container container)
{
    switch (container)
    {
        case Container::wave:
        case Container::rf64: return "a WAV file";
        case Container::aiff:
        case Container::aifc: return "an AIFF file";
        case Container::flac: return "a FLAC file";
        case Container::ogg: return "an Ogg file";
        case Container::none: break;
    }

    return "an unknown file";
}

OpenedFile openWith (std::unique_ptr<juce::InputStream> stream, const audio_file_header::Reader& who, juce::AudioFormat* onlyFormat)
{
    OpenedFile opened;

    if (stream == nullptr)
    {
        opened.refusal = "it could not be opened";
        return opened;
    }

    const auto start = stream->getPosition();
    opened.header = audio_file_header::read (*stream);
    const auto& header = opened.header;

    // A caller that takes one format only (a state's WAV image) decodes with its own instance.
    const auto decoder = decoderFor (header.container);
    auto* chosen = onlyFormat == nullptr ? decoder.get()
                   : decoder != nullptr && typeid (*decoder) == typeid (*onlyFormat) ? onlyFormat : nullptr;

    if (onlyFormat != nullptr && chosen == nullptr)
    {
        opened.refusal = header.container == Container::none
                             ? "it is not a " + onlyFormat->getFormatName()
                             : "it is " + describeContainer (header.container) + ", not a " + onlyFormat->getFormatName();
        return opened;
    }

    // No decoder is handed samples it cannot reach (it would report an empty file), nor a FLAC
    // stream without its length (its decoder would decode all of it to count its frames).
    if (const auto fault = audio_file_header::describeUnreadableStructure (header, who); fault.isNotEmpty())
    {
        opened.refusal = fault;
        return opened;
    }

    if (chosen != nullptr && stream->setPosition (start))
    {
        if (auto* reader = chosen->createReaderFor (stream.get(), false))
        {
            stream.release(); // the reader owns it now
            opened.reader.reset (reader);
        }
    }

    if (opened.reader == nullptr)
    {
        opened.refusal = audio_file_header::describeRefusal (header, who);
        return opened;
    }

    opened.framesHeldIsExact = isPcmContainer (header.container);
    opened.framesHeld = audio_file_header::mostFramesHeld (header);

    if (opened.framesHeldIsExact)
        opened.overstatedFrames = audio_file_header::overstatedFrames (header);
    else if (opened.framesHeld.has_value() && opened.reader->lengthInSamples > *opened.framesHeld)
        opened.overstatedFrames = (juce::uint64) opened.reader->lengthInSamples;

    return opened;
}
} // namespace

OpenedFile open (std::unique_ptr<juce::InputStream> stream, const audio_file_header::Reader& who)
{
    return openWith (std::move (stream), who, nullptr);
}

OpenedFile open (std::unique_ptr<juce::InputStream> stream, const audio_file_header::Reader& who, juce::AudioFormat& format)
{
    return openWith (std::move (stream), who, &format);
}

OpenedFile open (const juce::File& file, const audio_file_header::Reader& who)
{
    return open (file.createInputStream(), who);
}
} // namespace audio_file_reading
