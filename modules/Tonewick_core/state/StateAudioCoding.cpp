/*
 * Turns an impulse response into WAV text for the plug-in state and back. Each decoding path goes
 * through createAcceptedWavReader(), which checks the bytes in stages and hands out a reader only
 * when all pass. The decoders first open a reader to learn the WAV's rate, then let
 * loadDataToBuffer() open the same bytes again to read at most one second. Failure shows as an
 * empty buffer or text, and decodeEmbeddedResponse() adds a reason.
 */
#include "Tonewick_core/state/StateAudioCoding.h"

#include "audio_file_reading/AudioFileReading.h"
#include "outside_values/Base64Block.h"

namespace state_audio
{
std::unique_ptr<juce::AudioFormatReader> createAcceptedWavReader (const void* data, size_t size, juce::WavAudioFormat& format,
                                                                  juce::String* refusal)
{
    // Callers may pass no refusal string, as base64ToAudioBuffer() does, so the reason is written
    // only when there is somewhere to put it.
    const auto refuse = [refusal] (const juce::String& reason) {
        if (refusal != nullptr)
            *refusal = reason;
        return std::unique_ptr<juce::AudioFormatReader>();
    };

    if (data == nullptr || size == 0)
        return refuse ("it is empty");

    // The stream takes its own copy of the bytes, so the reader does not depend on the caller's
    // block staying alive.
    auto opened = audio_file_reading::open (std::make_unique<juce::MemoryInputStream> (data, size, true),
                                            { "the plug-in", "WAV" }, format);
    auto& reader = opened.reader;

    if (reader == nullptr)
        return refuse (opened.refusal);

    if (! kx::ir_state::hasReadableFrames (*reader))
        return refuse ("its header gives " + juce::String (opened.header.numChannels) + " channels of "
                       + juce::String (opened.header.bitsPerSample) + " bits");

    if (reader->lengthInSamples <= 0)
        return refuse ("it holds no samples");

    if (opened.overstatedFrames.has_value())
        return refuse ("its header gives " + juce::String (*opened.overstatedFrames) + " frames, but it holds only "
                       + juce::String (opened.framesHeld.value_or (0)));

    // Checked before the length test below, which divides by this rate.
    if (! isAcceptedSampleRate (reader->sampleRate))
        return refuse ("its sample rate, " + audio_file_header::hertz (reader->sampleRate) + ", is outside the supported range");

    if ((double) reader->lengthInSamples / reader->sampleRate > longestSeconds)
        return refuse ("it lasts " + juce::String ((double) reader->lengthInSamples / reader->sampleRate, 1) + " seconds; the limit is "
                       + juce::String ((int) longestSeconds));

    // reader is a reference to a member of opened, so it would not be moved out implicitly; the
    // unique_ptr needs the explicit move.
    return std::move (reader);
}
} // namespace state_audio

juce::String audioBufferToBase64 (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // A rate of 0, which CustomImpulseResponse holds for an unknown rate, is refused here too and
    // gives empty text.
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

    // The cap counts the WAV's own samples, before resampling: a 44100 Hz WAV gives at most 44100
    // samples, whatever sampleRate was asked for.
    const auto oneSecond = (int) reader->sampleRate;

    if (! loadDataToBuffer (bytes.getData(), bytes.getSize(), buffer, sampleRate, wav, oneSecond))
        buffer.setSize (0, 0);

    return buffer;
}

EmbeddedResponse decodeEmbeddedResponse (const juce::String& text)
{
    EmbeddedResponse response;
    juce::MemoryBlock bytes;

    if (text.isEmpty())
    {
        response.refusal = "there is none";
        return response;
    }

    // Measured on the text, so an oversized state costs no decoding; the limit is 16 * 1024 * 1024
    // = 16777216 characters.
    if (text.length() > state_audio::maximumEmbeddedTextLength)
    {
        response.refusal = "its text is " + juce::String (text.length()) + " characters long, more than any response takes";
        return response;
    }

    if (! kx::outside::decodeBase64Block (text, bytes) || bytes.isEmpty())
    {
        response.refusal = "its text does not decode";
        return response;
    }

    juce::WavAudioFormat wav;
    const auto reader = state_audio::createAcceptedWavReader (bytes.getData(), bytes.getSize(), wav, &response.refusal);

    if (reader == nullptr)
        return response;

    const auto rate = reader->sampleRate;

    // Target and source rate are the same, so the ratio is exactly 1 and the samples are copied
    // without resampling. The rate is stored only on success, so a refused response keeps 0.
    if (loadDataToBuffer (bytes.getData(), bytes.getSize(), response.samples, rate, wav, (int) rate))
    {
        response.sampleRate = rate;
    }
    else
    {
        response.samples.setSize (0, 0);
        response.refusal = "its samples could not be read";
    }

    return response;
}
