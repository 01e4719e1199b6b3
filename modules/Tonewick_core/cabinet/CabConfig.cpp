/*
 * Opens each WAV image before listing it, so a listed entry is one the decoder accepted and
 * carries the sample rate it reported.
 */
#include "Tonewick_core/cabinet/CabConfig.h"

#include "audio_file_reading/AudioFileReading.h"

#include <juce_audio_formats/juce_audio_formats.h>

CabConfig& CabConfig::addIR (const char* data, int size)
{
    if ((int) impulseResponses.size() >= maxImpulseResponses || data == nullptr || size <= 0)
        return *this;

    juce::WavAudioFormat wav;
    // The false makes the stream read the caller's bytes in place, without a copy.
    const auto reader = audio_file_reading::open (std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false),
                                                  { "the cabinet", "WAV" }, wav).reader;

    if (reader != nullptr)
        impulseResponses.push_back ({ data, size, reader->sampleRate });

    return *this;
}
