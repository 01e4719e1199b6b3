#include "Tonewick_core/cabinet/ImpulseResponseFileReader.h"

#include "KX_core/convolution/ImpulseResponseNormaliser.h"

#include <cmath>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
ImpulseResponseFileReader::Result failure (ImpulseResponseFileReader::Error error, const juce::String& message)
{
    ImpulseResponseFileReader::Result result;
    result.error = error;
    result.message = message;
    return result;
}

/** Whole hertz with thousands separators: "7,999 Hz". */
juce::String hertz (double rate)
{
    auto digits = juce::String ((juce::int64) std::llround (juce::jlimit (0.0, 1.0e15, rate)));

    for (auto position = digits.length() - 3; position > 0; position -= 3)
        digits = digits.substring (0, position) + "," + digits.substring (position);

    return digits + " Hz";
}
} // namespace

ImpulseResponseFileReader::Result ImpulseResponseFileReader::read (juce::AudioFormatManager& formats, const juce::File& file)
{
    if (! isRegularFile (file))
        return failure (Error::missingFile, "The file does not exist.");

    return read (formats, file.createInputStream());
}

ImpulseResponseFileReader::Result ImpulseResponseFileReader::read (juce::AudioFormatManager& formats,
                                                                   std::unique_ptr<juce::InputStream> stream)
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (stream != nullptr)
        reader.reset (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr)
        return failure (Error::unreadable, "It is not an audio file this plug-in can read.");

    const auto rate = reader->sampleRate;
    const auto length = reader->lengthInSamples;

    if (! (rate > 0.0) || ! std::isfinite (rate))
        return failure (Error::noSampleRate, "It has no sample rate.");

    if (rate < lowestSampleRate || rate > highestSampleRate)
        return failure (Error::unsupportedSampleRate,
                        "Its sample rate, " + hertz (rate) + ", is outside the supported "
                        + juce::String ((int) (lowestSampleRate / 1000.0)) + " to " + juce::String ((int) (highestSampleRate / 1000.0)) + " kHz.");

    if (length <= 0 || reader->numChannels == 0)
        return failure (Error::noSamples, "It holds no samples.");

    const auto seconds = (double) length / rate;
    if (seconds > maximumFileSeconds)
        return failure (Error::tooLong, "The limit is " + juce::String ((int) maximumFileSeconds) + " seconds; this file lasts "
                                            + juce::String (seconds, 1) + " seconds.");

    Result result;
    result.sampleRate = rate;
    const auto channels = juce::jmin (2, (int) reader->numChannels);
    const auto samplesToRead = (int) juce::jmin (length, (juce::int64) (rate * keptSeconds));
    result.samples.setSize (channels, samplesToRead);

    if (! reader->read (result.samples.getArrayOfWritePointers(), channels, 0, samplesToRead))
        return failure (Error::readFailed, "Its samples could not be read.");

    if (const auto error = checkSamples (result.samples); error != Error::none)
        return failure (error, describeSampleError (error));

    return result;
}

ImpulseResponseFileReader::Error ImpulseResponseFileReader::checkSamples (const juce::AudioBuffer<float>& samples) noexcept
{
    if (! kx::ImpulseResponseNormaliser::isFinite (samples))
        return Error::nonFiniteSamples;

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

    return {};
}

bool ImpulseResponseFileReader::isRegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat info {};
    return file.getFullPathName().isNotEmpty() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0
           && S_ISREG (info.st_mode);
#endif
}
