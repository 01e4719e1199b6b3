#pragma once

#include "audio_file_header/AudioFileHeader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace audio_file_reading
{
/** An audio file opened for decoding, or the reason it was not. */
struct OpenedFile
{
    std::unique_ptr<juce::AudioFormatReader> reader; // null when refused
    audio_file_header::Header header;                // as written, read before any decoder saw the file
    juce::String refusal;                            // a phrase to follow "Cannot read <file>: " when there is no reader

    /** The frames the header gives, when that is more than the file's bytes can hold (a size that
        lies, a file cut short); absent otherwise. */
    std::optional<juce::uint64> overstatedFrames;
    /** The most frames the bytes can hold (audio_file_header::mostFramesHeld). */
    std::optional<juce::int64> framesHeld;
    /** True when framesHeld is what the file holds (WAV, AIFF); false when it is the most a
        compressed coding could fit (FLAC, Ogg Vorbis). */
    bool framesHeldIsExact = true;
};

/**
    Opens audio from outside (a user's file, a response in a host's project or a preset, the
    asset archive, a take) for decoding.

    The header is read first, chunk by chunk (FLAC: block by block) and without decoding; a file
    whose samples no reader can reach (a chunk's size running past the end before them, a RIFF
    or FORM size ending before them) or a FLAC stream that does not give its length is refused
    for that reason (audio_file_header::describeUnreadableStructure) and no decoder sees it.
    The decoder is then picked by what the bytes are, never by the file's name: WAV (and RF64),
    AIFF, FLAC (also after an ID3 tag) or Ogg Vorbis; bytes that start as none of them are
    refused. JUCE's WAV and AIFF readers read no metadata chunk (our patch of them); a length
    beyond what the bytes can hold is given as overstatedFrames.
*/
OpenedFile open (std::unique_ptr<juce::InputStream> stream, const audio_file_header::Reader& who);

/** The same, with only `format` to decode (a state's response is a WAV image). */
OpenedFile open (std::unique_ptr<juce::InputStream> stream, const audio_file_header::Reader& who, juce::AudioFormat& format);

/** A file, opened as above; a path that cannot be opened is refused as such. */
OpenedFile open (const juce::File& file, const audio_file_header::Reader& who);
} // namespace audio_file_reading
