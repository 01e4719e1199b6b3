#include "Tonewick_core/state/StateAudioCoding.h"

#include "outside_values/Base64Block.h"

namespace state_audio
{
std::unique_ptr<juce::AudioFormatReader> createAcceptedWavReader (const void* data, size_t size, juce::WavAudioFormat& format)
{
    if (data == nullptr || size == 0)
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (data, size, true), true));

    if (reader == nullptr || ! kx::ir_state::hasReadableFrames (*reader) || reader->lengthInSamples <= 0
        || ! isAcceptedSampleRate (reader->sampleRate)
        || (double) reader->lengthInSamples / reader->sampleRate > longestSeconds)
        return {};

    return reader;
}
} // namespace state_audio

juce::String audioBufferToBase64 (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    if (buffer.getNumSamples() <= 0 || ! state_audio::isAcceptedSampleRate (sampleRate))
        return {};

    juce::WavAudioFormat wav;
    juce::MemoryBlock image;

    if (! saveBufferToMemoryBlock<32> (buffer, image, sampleRate, wav))
        return {};

    return image.toBase64Encoding();
}

juce::AudioBuffer<float> base64ToAudioBuffer (const juce::String& text, double sampleRate)
{
    juce::AudioBuffer<float> buffer;
    juce::MemoryBlock bytes;

    if (text.isEmpty() || ! kx::outside::decodeBase64Block (text, bytes) || bytes.isEmpty())
        return buffer;

    juce::WavAudioFormat wav;

    // As for a user's file, only the first second of the response is kept.
    const auto reader = state_audio::createAcceptedWavReader (bytes.getData(), bytes.getSize(), wav);

    if (reader == nullptr)
        return buffer;

    const auto oneSecond = (int) reader->sampleRate;

    if (! loadDataToBuffer (bytes.getData(), bytes.getSize(), buffer, sampleRate, wav, oneSecond))
        buffer.setSize (0, 0);

    return buffer;
}

EmbeddedResponse decodeEmbeddedResponse (const juce::String& text)
{
    EmbeddedResponse response;
    juce::MemoryBlock bytes;

    if (text.isEmpty() || text.length() > state_audio::maximumEmbeddedTextLength
        || ! kx::outside::decodeBase64Block (text, bytes) || bytes.isEmpty())
        return response;

    juce::WavAudioFormat wav;
    const auto reader = state_audio::createAcceptedWavReader (bytes.getData(), bytes.getSize(), wav);

    if (reader == nullptr)
        return response;

    const auto rate = reader->sampleRate;

    if (loadDataToBuffer (bytes.getData(), bytes.getSize(), response.samples, rate, wav, (int) rate))
        response.sampleRate = rate;
    else
        response.samples.setSize (0, 0);

    return response;
}
