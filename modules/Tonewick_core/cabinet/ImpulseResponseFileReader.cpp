#include "Tonewick_core/cabinet/ImpulseResponseFileReader.h"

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
} // namespace

ImpulseResponseFileReader::Result ImpulseResponseFileReader::read (juce::AudioFormatManager& formats, const juce::File& file)
{
    if (! isRegularFile (file))
        return failure (Error::missingFile, "Error: IR file does not exist");

    return read (formats, file.createInputStream());
}

ImpulseResponseFileReader::Result ImpulseResponseFileReader::read (juce::AudioFormatManager& formats,
                                                                   std::unique_ptr<juce::InputStream> stream)
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (stream != nullptr)
        reader.reset (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr)
        return failure (Error::unreadable, "Error: Unable to create reader for IR file");

    const auto rate = reader->sampleRate;
    const auto length = reader->lengthInSamples;

    if (! (rate > 0.0) || ! std::isfinite (rate))
        return failure (Error::noSampleRate, "Error: IR file has no sample rate");

    if (rate < lowestSampleRate || rate > highestSampleRate)
        return failure (Error::unsupportedSampleRate, "Error: IR sample rate not supported: " + juce::String (rate));

    if (length <= 0 || reader->numChannels == 0)
        return failure (Error::noSamples, "Error: IR file has no samples");

    const auto seconds = (double) length / rate;
    if (seconds > maximumFileSeconds)
        return failure (Error::tooLong, "Error: IR too long: " + juce::String (length) + " samples, "
                                            + juce::String (seconds) + " seconds");

    Result result;
    result.sampleRate = rate;
    const auto channels = juce::jmin (2, (int) reader->numChannels);
    const auto samplesToRead = (int) juce::jmin (length, (juce::int64) (rate * keptSeconds));
    result.samples.setSize (channels, samplesToRead);

    if (! reader->read (result.samples.getArrayOfWritePointers(), channels, 0, samplesToRead))
        return failure (Error::readFailed, "Error: Unable to read IR file");

    return result;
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
