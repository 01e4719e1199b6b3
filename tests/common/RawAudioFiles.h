#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace test_support
{
/** One sample of a quiet 220 Hz tone at 48 kHz, the audio every raw file below holds. */
inline double rawToneSample (int i)
{
    return 0.25 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / 48000.0);
}

/** A WAV (or RF64) file image written byte by byte, so that its header can say what a test wants. */
struct RawWave
{
    int formatTag = 3; // floating point
    int channels = 1;
    juce::uint32 sampleRate = 48000;
    int bitsPerSample = 32;
    int numFrames = 4800;
    std::optional<juce::uint32> claimedDataBytes; // the data chunk's size field, when it lies
    int framesWritten = -1;                       // fewer frames than the header gives: a file cut short

    // RF64: the sizes live in a "ds64" chunk, the RIFF and data size fields hold 0xffffffff.
    bool rf64 = false;
    bool withSizeChunk = true;
    juce::uint32 sizeChunkLength = 28;
    std::optional<juce::uint64> riffSize64, dataSize64; // the true sizes unless given

    juce::MemoryBlock image() const
    {
        juce::MemoryOutputStream out;
        const auto bytesPerFrame = channels * bitsPerSample / 8;
        const auto frames = framesWritten >= 0 ? framesWritten : numFrames;
        const auto dataBytes = (juce::uint32) (numFrames * bytesPerFrame);
        const auto sizeChunkBytes = rf64 && withSizeChunk ? 8 + (int) sizeChunkLength : 0;

        out.write (rf64 ? "RF64" : "RIFF", 4);
        out.writeInt (rf64 ? -1 : (int) (36 + dataBytes));
        out.write ("WAVE", 4);

        if (sizeChunkBytes > 0)
        {
            out.write ("ds64", 4);
            out.writeInt ((int) sizeChunkLength);
            juce::MemoryBlock sizes (sizeChunkLength, true);
            const juce::uint64 values[] = { riffSize64.value_or ((juce::uint64) (4 + sizeChunkBytes + 24 + 8 + dataBytes)),
                                            dataSize64.value_or (dataBytes) };
            for (size_t i = 0; i < 2 && (i + 1) * 8 <= sizeChunkLength; ++i)
                for (int b = 0; b < 8; ++b)
                    sizes[i * 8 + (size_t) b] = (char) ((values[i] >> (8 * b)) & 0xff);
            out.write (sizes.getData(), sizes.getSize());
        }

        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort ((short) formatTag);
        out.writeShort ((short) channels);
        out.writeInt ((int) sampleRate);
        out.writeInt ((int) (sampleRate * (juce::uint32) bytesPerFrame));
        out.writeShort ((short) bytesPerFrame);
        out.writeShort ((short) bitsPerSample);
        out.write ("data", 4);
        out.writeInt (rf64 ? -1 : (int) claimedDataBytes.value_or (dataBytes));

        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
            {
                const auto sample = rawToneSample (i);

                if (bitsPerSample == 64)
                    out.writeDouble (sample);
                else if (bitsPerSample == 32 && formatTag == 3)
                    out.writeFloat ((float) sample);
                else
                    out.writeShort ((short) (sample * 32767.0));
            }

        return out.getMemoryBlock();
    }

    void writeTo (const juce::File& file) const
    {
        const auto bytes = image();
        file.replaceWithData (bytes.getData(), bytes.getSize());
    }
};

/** An AIFF (or AIFF-C) file image of 16-bit samples written byte by byte, its rate as AIFF's
    80-bit number (NaN included). */
struct RawAiff
{
    int channels = 1;
    double sampleRate = 48000.0;
    int bitsPerSample = 16;
    juce::uint32 numFrames = 4800;  // as the COMM chunk gives it
    int framesWritten = 4800;
    const char* compression = nullptr; // AIFF-C when set: "NONE", "ulaw"…

    static void writeExtended (juce::MemoryOutputStream& out, double value)
    {
        juce::uint8 bytes[10] = {};

        if (std::isnan (value))
        {
            bytes[0] = 0x7f, bytes[1] = 0xff, bytes[2] = 0xc0;
        }
        else if (value > 0.0)
        {
            int exponent = 0;
            const auto fraction = std::frexp (value, &exponent); // value = fraction x 2^exponent, fraction in [0.5, 1)
            const auto biased = exponent - 1 + 16383;
            const auto mantissa = (juce::uint64) std::ldexp (fraction, 64);
            bytes[0] = (juce::uint8) ((biased >> 8) & 0x7f);
            bytes[1] = (juce::uint8) (biased & 0xff);
            for (int i = 0; i < 8; ++i)
                bytes[2 + i] = (juce::uint8) ((mantissa >> (56 - 8 * i)) & 0xff);
        }

        out.write (bytes, 10);
    }

    juce::MemoryBlock image() const
    {
        juce::MemoryOutputStream body;
        const auto aifc = compression != nullptr;
        body.write (aifc ? "AIFC" : "AIFF", 4);

        body.write ("COMM", 4);
        body.writeIntBigEndian (aifc ? 24 : 18);
        body.writeShortBigEndian ((short) channels);
        body.writeIntBigEndian ((int) numFrames);
        body.writeShortBigEndian ((short) bitsPerSample);
        writeExtended (body, sampleRate);
        if (aifc)
        {
            body.write (compression, 4);
            body.writeShortBigEndian (0); // an empty name, padded
        }

        const auto dataBytes = framesWritten * channels * bitsPerSample / 8;
        body.write ("SSND", 4);
        body.writeIntBigEndian (8 + dataBytes);
        body.writeIntBigEndian (0);
        body.writeIntBigEndian (0);
        for (int i = 0; i < framesWritten; ++i)
            for (int c = 0; c < channels; ++c)
                body.writeShortBigEndian ((short) (rawToneSample (i) * 32767.0));

        juce::MemoryOutputStream out;
        out.write ("FORM", 4);
        out.writeIntBigEndian ((int) body.getDataSize());
        out.write (body.getData(), body.getDataSize());
        return out.getMemoryBlock();
    }

    void writeTo (const juce::File& file) const
    {
        const auto bytes = image();
        file.replaceWithData (bytes.getData(), bytes.getSize());
    }
};
} // namespace test_support
