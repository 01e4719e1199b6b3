#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace audio_file_header
{
enum class Container
{
    none, // not an audio file this knows (text, nothing)
    wave, // RIFF or RIFX
    rf64,
    aiff,
    aifc,
    flac, // its stream information block read; the rest is the decoder's
    ogg   // only recognised by its first bytes
};

/** A chunk whose size runs past the end of the file. */
struct OverrunChunk
{
    juce::String id;           // its four characters, '?' for a byte that is not one
    juce::int64 at = 0;        // where its header starts
    juce::uint64 size = 0;     // the size its header gives
    juce::int64 bytesLeft = 0; // what the file holds after its header
};

/**
    What a WAV, RF64, AIFF or FLAC header says, read chunk by chunk (block by block) and without
    decoding: the fields as written, however absurd, so that a refusal can name the one that is
    wrong.
*/
struct Header
{
    Container container = Container::none;
    juce::int64 fileSize = 0;    // -1 for a stream that does not know its length
    bool bigEndian = false;      // RIFX: a WAV whose numbers are big-endian

    bool hasFormat = false;      // a format chunk (fmt / COMM) long enough to hold its fields
    int formatTag = 0;           // WAV: the format code, EXTENSIBLE resolved to its sub-format
    juce::String compression;    // AIFF-C: the compression type ("NONE", "sowt", "fl32", "ulaw"…)
    juce::int64 numChannels = 0;
    int bitsPerSample = 0;
    int blockAlign = 0;          // bytes of one frame, as the header gives it
    double sampleRate = 0.0;     // AIFF's 80-bit rate may be NaN or infinite

    // RF64 keeps its sizes in a "ds64" chunk, which must come first.
    bool hasSizeChunk = false;   // a ds64 chunk at least 28 bytes long
    juce::uint64 riffSize64 = 0, dataSize64 = 0;
    juce::int64 sizeChunkLength = -1; // as found; -1 when there is none

    juce::int64 formatChunkAt = -1, dataChunkAt = -1; // where those chunks' headers start

    // RIFF and FORM: where the container's size says the file ends, as a reader takes it (AIFF's
    // size is read as a signed number); a reader meets no chunk that starts there or later.
    std::optional<juce::int64> containerEnd;
    juce::uint32 containerSize = 0; // the field as written

    // The first chunk whose size runs past the file's end, when the walk met it before it found
    // both the format and the samples: what lies beyond it is out of any reader's reach.
    std::optional<OverrunChunk> overrun;
    bool chunkLimitReached = false; // the walk stopped after its most chunks, before the file's end
    juce::String metadataFault; // FLAC: how its metadata blocks are out of order, when they are

    std::optional<juce::int64> dataStart;      // where the samples start
    std::optional<juce::uint64> declaredFrames; // the frames the header gives (FLAC: absent when unknown)

    bool isWaveFamily() const noexcept { return container == Container::wave || container == Container::rf64; }
    bool isAiffFamily() const noexcept { return container == Container::aiff || container == Container::aifc; }
    int bytesPerFrame() const noexcept;
};

/** Reads the header from the stream's current position; the position afterwards is anywhere. */
Header read (juce::InputStream& in);
Header read (const juce::File& file);

/** The frames a WAV or AIFF file really holds from its data's start on; absent without a data
    chunk or a frame size, and for compressed audio. */
std::optional<juce::int64> framesHeld (const Header& header);

/** The most frames the file's bytes can hold: for WAV and AIFF what framesHeld gives; for FLAC
    and Ogg Vorbis what their densest coding fits in the file's size (a FLAC frame of up to
    65,536 samples takes at least 10 bytes, a Vorbis packet of up to 4,096 at least 2). */
std::optional<juce::int64> mostFramesHeld (const Header& header);

/** "16-bit integer", "64-bit floating-point", "ADPCM", "mu-law"…: what the samples are. */
juce::String describeEncoding (const Header& header);

/** The frames the header gives, when that is more than the file holds: a size field that lies or
    a file cut short. */
std::optional<juce::uint64> overstatedFrames (const Header& header);

/** Who reads what, for the refusal's wording: "this tool", "WAV, AIFF, FLAC, Ogg Vorbis". */
struct Reader
{
    juce::String name;
    juce::String formats;
};

/**
    Why no decoder should be handed this file, as a phrase to follow "Cannot read <file>: ": its
    samples lie where a reader cannot reach them (a chunk's or metadata block's size runs past
    the file's end before them, the RIFF or FORM size ends before them, the format comes after
    them or there are none), or a FLAC file does not give its length (its decoder would decode
    the whole file to find it). Empty when the structure is sound.
*/
juce::String describeUnreadableStructure (const Header& header, const Reader& reader);

/**
    Why a decoder of 8- to 32-bit integer and 32-bit floating-point samples (JUCE's) refuses a
    file with this header, as a phrase to follow "Cannot read <file>: " ("its header gives a
    sample rate of 0 Hz"): the first field that is wrong, in the order a reader meets them.
*/
juce::String describeRefusal (const Header& header, const Reader& reader);

/** Whole hertz with thousands separators: "4,000,000,000 Hz". */
juce::String hertz (double rate);
} // namespace audio_file_header
