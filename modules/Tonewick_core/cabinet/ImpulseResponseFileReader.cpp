/*
 * Turns a user's file or stream into a short, checked response, or into an error with a sentence
 * to show. The file overload tests the path and passes its stream to the other overload, which
 * opens a decoder, judges the header's fields, reads the kept part and then examines the samples.
 * The header tests come before the buffer is sized, so it holds at most two channels of one
 * second, or 768,000 samples at 384 kHz. No state is kept between calls.
 */
#include "Tonewick_core/cabinet/ImpulseResponseFileReader.h"

#include "KX_core/convolution/ImpulseResponseNormaliser.h"
#include "audio_file_reading/AudioFileReading.h"

#include <cmath>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
// Builds a fresh Result, so a failure has no samples and a rate of 0, even when part of the audio
// was already read.
ImpulseResponseFileReader::Result failure (ImpulseResponseFileReader::Error error, const juce::String& message)
{
    ImpulseResponseFileReader::Result result;
    result.error = error;
    result.message = message;
    return result;
}

juce::String hertz (double rate)
{
    return audio_file_header::hertz (rate);
}

/** A header's phrase ("its header gives 0 channels") as the sentence the pop-up shows. */
juce::String asSentence (const juce::String& phrase)
{
    return phrase.substring (0, 1).toUpperCase() + phrase.substring (1) + ".";
}

const audio_file_header::Reader plugInReader { "the plug-in", "WAV, AIFF, FLAC and Ogg Vorbis" };
} // namespace

ImpulseResponseFileReader::Result ImpulseResponseFileReader::read (const juce::File& file)
{
    // Tested before the stream is created, because merely opening a pipe can block.
    if (! isRegularFile (file))
        return failure (Error::missingFile, "The file does not exist.");

    return read (file.createInputStream());
}

ImpulseResponseFileReader::Result ImpulseResponseFileReader::read (std::unique_ptr<juce::InputStream> stream)
{
    // The header as written, before a decoder sees it: a refusal then names the field at fault,
    // and a length that lies is found out.
    auto opened = audio_file_reading::open (std::move (stream), plugInReader);
    const auto& header = opened.header;
    auto& reader = opened.reader;

    if (reader == nullptr)
        return failure (Error::unreadable, asSentence (opened.refusal));

    // JUCE's readers trust these two: an AIFF channel count above 32767 is taken as billions of
    // channels, each read for every frame, and a frame larger than their 5,760-byte buffer never
    // advances. A forged header would hold the caller for hours or for good.
    // The counts as the header writes them: JUCE reads both as signed 16-bit numbers, so 40000
    // would be told as 4294941760.
    if (reader->numChannels > maximumFileChannels)
        return failure (Error::unreadable, "Its header gives "
                                               + juce::String (header.hasFormat ? header.numChannels : (juce::int64) reader->numChannels)
                                               + " channels; the plug-in reads files of up to " + juce::String (maximumFileChannels) + ".");

    if (reader->bitsPerSample < 8 || reader->bitsPerSample > 32)
        return failure (Error::unreadable, "Its header gives "
                                               + juce::String (header.hasFormat ? (juce::int64) header.bitsPerSample : (juce::int64) reader->bitsPerSample)
                                               + " bits per sample; the plug-in reads 8 to 32.");

    // The rate test guards the divisions in the message; a file with no rate falls through to its
    // own refusal below. With 480,000 frames claimed at 48 kHz and 96,000 held, the user reads
    // 10.0 seconds against 2.0. Coming before the length limit, this reports a false length as
    // damage and not as a file that is too long.
    if (const auto overstated = opened.overstatedFrames; overstated.has_value() && reader->sampleRate > 0.0)
        return failure (Error::damagedHeader,
                        "Its header is damaged: it gives " + juce::String ((double) *overstated / reader->sampleRate, 1)
                            + " seconds of audio, but the file " + (opened.framesHeldIsExact ? "holds only " : "can hold at most ")
                            + juce::String ((double) opened.framesHeld.value_or (0) / reader->sampleRate, 1) + " seconds.");

    const auto rate = reader->sampleRate;
    const auto length = reader->lengthInSamples;

    // The negated comparison catches NaN, zero and negative rates, and isfinite catches infinity.
    // Later steps divide and multiply by the rate, so this has to come first.
    if (! (rate > 0.0) || ! std::isfinite (rate))
        return failure (Error::noSampleRate, "It has no sample rate.");

    if (rate < lowestSampleRate || rate > highestSampleRate)
        return failure (Error::unsupportedSampleRate,
                        "Its sample rate, " + hertz (rate) + ", is outside the supported "
                        + juce::String ((int) (lowestSampleRate / 1000.0)) + " to " + juce::String ((int) (highestSampleRate / 1000.0)) + " kHz.");

    // A count of 0 channels passes the upper limit above, so it is caught here.
    if (length <= 0 || reader->numChannels == 0)
        return failure (Error::noSamples, "It holds no samples.");

    const auto seconds = (double) length / rate;
    // A file of exactly the limit is accepted: 720,000 frames at 48 kHz make 15.0 seconds and
    // pass, 768,000 make 16.0 and are refused.
    if (seconds > maximumFileSeconds)
        return failure (Error::tooLong, "The limit is " + juce::String ((int) maximumFileSeconds) + " seconds; this file lasts "
                                            + juce::String (seconds, 1) + " seconds.");

    Result result;
    result.sampleRate = rate;
    const auto channels = juce::jmin (2, (int) reader->numChannels);
    // The smaller value is taken in 64 bits and only then cast to int. Three seconds at 44.1 kHz,
    // 132,300 frames, are cut to 44,100.
    const auto samplesToRead = (int) juce::jmin (length, (juce::int64) (rate * keptSeconds));
    result.samples.setSize (channels, samplesToRead);

    if (! reader->read (result.samples.getArrayOfWritePointers(), channels, 0, samplesToRead))
        return failure (Error::readFailed, "Its samples could not be read.");

    // Only the kept part is examined, so a file whose first second is silent is refused even if
    // sound follows later.
    if (const auto error = checkSamples (result.samples); error != Error::none)
        return failure (error, describeSampleError (error));

    return result;
}

bool ImpulseResponseFileReader::canDecode (const juce::File& file)
{
    // The path test comes first, so a device or pipe is never opened. True means only that a
    // decoder accepts the file; read() can still refuse it for its rate, length or samples.
    return isRegularFile (file) && audio_file_reading::open (file, plugInReader).reader != nullptr;
}

ImpulseResponseFileReader::Error ImpulseResponseFileReader::checkSamples (const juce::AudioBuffer<float>& samples) noexcept
{
    // Must come before the energy test: a NaN energy compares false with the threshold, and the
    // response would pass as usable.
    if (! kx::ImpulseResponseNormaliser::isFinite (samples))
        return Error::nonFiniteSamples;

    // Energy is a sum of squares: a lone sample of 0.00005 gives 2.5e-9 and counts as silent,
    // while one of 0.001 gives 1e-6 and passes.
    if (kx::ImpulseResponseNormaliser::maximumChannelEnergy (samples) < audibleEnergy)
        return Error::silent;

    return Error::none;
}

juce::String ImpulseResponseFileReader::describeSampleError (Error error)
{
    if (error == Error::nonFiniteSamples)
        return "It holds samples that are not numbers (NaN or infinity).";

    if (error == Error::silent)
        return "It is silent: nothing in it reaches an audible level.";

    // Reached for none and for the errors that checkSamples does not return.
    return {};
}

bool ImpulseResponseFileReader::isRegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    // Outside Windows, existsAsFile also accepts devices and pipes, so the file type is read with
    // stat. It follows links, so a link to a regular file passes and a broken link fails. The
    // struct keyword is needed because a function has the same name.
    struct stat info {};
    return file.getFullPathName().isNotEmpty() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0
           && S_ISREG (info.st_mode);
#endif
}
