#include "Tonewick_core/cabinet/CabConfig.h"

#include <juce_audio_formats/juce_audio_formats.h>

CabConfig& CabConfig::addIR (const char* data, int size)
{
    if ((int) impulseResponses.size() >= maxImpulseResponses || data == nullptr || size <= 0)
        return *this;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));

    if (reader != nullptr)
        impulseResponses.push_back ({ data, size, reader->sampleRate });

    return *this;
}
