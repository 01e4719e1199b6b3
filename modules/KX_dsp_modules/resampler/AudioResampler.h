#pragma once

#include "KX_dsp_modules/resampler/AntiAliasingFilter.h"
#include "KX_dsp_modules/resampler/ResampleBuffer.h"
#include "KX_dsp_modules/resampler/SincTable.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace KorvaneDigital
{
/**
    Runs a block process at a fixed rate of its own (the target rate) inside a host running at
    any rate.

    Per host block: processSamplesUp() converts the block to the target rate and returns a view
    of the converted samples, the caller processes that view in place, and processSamplesDown()
    converts it back into the host block. Both directions interpolate with a windowed sinc read
    from a table (linear blend between adjacent phases) at positions computed exactly from the
    two integer rates: a Hann window for conversions to a higher rate, a Kaiser window of the
    same length for conversions to a lower rate, where the kernel's images of the signal fold
    straight into the audible band. A Butterworth low-pass band-limits the signal before every
    conversion to a lower rate, running at the higher of the two rates.

    A round trip delays the signal by (historySize - taps/2) target-rate samples. Positions are
    kept small by moving both time origins forward by whole seconds of target-rate output.

    Blocks longer than the prepared maximum are not resampled beyond that maximum: the extra host
    samples come back as silence (the owner is expected to split such blocks).
*/
template <int taps, int phases, int filterOrder, bool filterVariant>
class AudioResampler
{
    static_assert (taps == 8, "the kernel loops are written for eight taps");
    static constexpr int halfTaps = taps / 2;

public:
    /** Returns the most target-rate samples one host block of maximumBlockSize can yield. */
    int prepareToPlay (int maximumBlockSize, double hostSampleRate, double targetSampleRate, int numChannels)
    {
        blockSize = juce::jmax (1, maximumBlockSize);
        hostRate = juce::jmax (1, (int) hostSampleRate);
        targetRate = juce::jmax (1, (int) targetSampleRate);
        channelCount = juce::jmax (0, numChannels);

        inputChannels.assign ((size_t) channelCount, nullptr);
        upsampledChannels.assign ((size_t) channelCount, nullptr);

        if (sincTable.empty())
            sincTable = calcSincInterpolatorCoefs<taps, phases>();
        if (decimationTable.empty())
            decimationTable = calcKaiserSincInterpolatorCoefs<taps, phases> (decimationKaiserBeta);

        inputBuffer.prepare (blockSize, historyInput, channelCount);

        maxUpsampledSamples = (int) (((int64_t) blockSize * targetRate + hostRate - 1) / hostRate);

        // The low-pass runs on whichever stream is the faster one: the target-rate block before
        // decimation, or the host-rate input when the target rate is the lower one.
        const auto lowerRate = juce::jmin (hostRate, targetRate);
        const auto cutoffHz = 0.49f * (float) juce::jmin (lowerRate, 44100);
        antiAliasingFilter.prepare (cutoffHz, (double) juce::jmax (hostRate, targetRate), filterOrder, channelCount);

        historyOutput = getOutputHistorySize (hostRate, targetRate);
        outputBuffer.prepare (maxUpsampledSamples, historyOutput, channelCount);

        numUpsampledSamples = 0;
        numHostSamplesInBlock = 0;
        blockStartPosition = 0;
        return maxUpsampledSamples;
    }

    /** Restarts positions and clears signal and filter state; allocates nothing. */
    void reset() noexcept
    {
        inputBuffer.reset();
        outputBuffer.reset();
        antiAliasingFilter.reset();
        numUpsampledSamples = 0;
        numHostSamplesInBlock = 0;
        blockStartPosition = 0;
    }

    /** Converts the host block up. With `channelsAreEqual` the caller vouches that every
        channel of the block, and every channel's past, holds the same samples: channel 0 is
        interpolated and copied to the others, which gives the same samples as converting each. */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<float>& hostBlock, bool channelsAreEqual = false) noexcept
    {
        if (hostRate == targetRate)
            return hostBlock;

        const auto numChannels = juce::jmin ((int) hostBlock.getNumChannels(), channelCount);
        numHostSamplesInBlock = juce::jmin ((int) hostBlock.getNumSamples(), blockSize);

        if (targetRate < hostRate)
            for (int ch = 0; ch < numChannels; ++ch)
                antiAliasingFilter.process (ch, hostBlock.getChannelPointer ((size_t) ch), numHostSamplesInBlock);

        blockStartPosition = inputBuffer.writePosition + inputBuffer.timeOffset;

        for (int ch = 0; ch < numChannels; ++ch)
            inputChannels[(size_t) ch] = hostBlock.getChannelPointer ((size_t) ch);
        inputBuffer.push_back (inputChannels.data(), numChannels, numHostSamplesInBlock);

        upsampleInput (channelsAreEqual && numChannels == channelCount ? 1 : channelCount);

        return juce::dsp::AudioBlock<float> (upsampledChannels.data(), (size_t) numChannels, (size_t) numUpsampledSamples);
    }

    /** Writes the host block's samples from the target-rate signal. Returns the whole seconds by
        which the time origins moved. With `channelsAreEqual` the caller vouches that every
        channel holds the same samples and past: the low-pass still runs on each (its state stays
        each channel's own), the interpolation on channel 0 only, copied to the others. */
    int processSamplesDown (juce::dsp::AudioBlock<float>& hostBlock, bool channelsAreEqual = false) noexcept
    {
        if (hostRate == targetRate)
            return 0;

        const auto numChannels = juce::jmin ((int) hostBlock.getNumChannels(), channelCount);
        const auto numSamples = juce::jmin ((int) hostBlock.getNumSamples(), numHostSamplesInBlock);

        if (hostRate < targetRate)
            for (int ch = 0; ch < numChannels; ++ch)
                antiAliasingFilter.process (ch, upsampledChannels[(size_t) ch], numUpsampledSamples);

        const double step = (double) targetRate / (double) hostRate;
        const auto* downTable = (hostRate < targetRate ? decimationTable : sincTable).data();
        const auto lastReadable = outputBuffer.writePosition - taps;
        const auto offset = halfTaps - historyOutput;

        const auto interpolated = channelsAreEqual ? juce::jmin (1, numChannels) : numChannels;

        for (int ch = 0; ch < interpolated; ++ch)
        {
            const auto* y = outputBuffer.channels[(size_t) ch].data();
            auto* out = hostBlock.getChannelPointer ((size_t) ch);
            double f = (double) blockStartPosition * step - (double) outputBuffer.timeOffset;

            for (int n = 0; n < numSamples; ++n, f += step)
            {
                const auto position = (float) f;
                const auto i = (int64_t) position;
                const auto start = i - (halfTaps - 1) + offset;

                out[n] = (start >= 0 && start <= lastReadable)
                             ? interpolate (downTable, y + start, (position - (float) i) * (float) phases)
                             : 0.0f;
            }

            // Samples beyond the prepared block size were never converted.
            for (int n = numSamples; n < (int) hostBlock.getNumSamples(); ++n)
                out[n] = 0.0f;
        }

        for (int ch = interpolated; ch < numChannels; ++ch)
            std::copy_n (hostBlock.getChannelPointer (0), hostBlock.getNumSamples(), hostBlock.getChannelPointer ((size_t) ch));

        return moveTimeOrigin();
    }

    int getMaxUpsampledSamples() const noexcept { return maxUpsampledSamples; }
    int getNumUpsampledSamples() const noexcept { return numUpsampledSamples; }
    /** Round-trip delay in target-rate samples (0 at equal rates). */
    int getDelayInTargetSamples() const noexcept { return hostRate == targetRate ? 0 : historyOutput - halfTaps; }
    /** Round-trip delay in host-rate samples. */
    double getDelayInHostSamples() const noexcept { return getDelayInTargetSamples() * (double) hostRate / (double) targetRate; }
    int getOutputHistorySize() const noexcept { return historyOutput; }
    const std::vector<float>& getSincTable() const noexcept { return sincTable; }
    /** The kernel of conversions to a lower rate. */
    const std::vector<float>& getDecimationTable() const noexcept { return decimationTable; }
    const AntiAliasingFilter<filterVariant>& getAntiAliasingFilter() const noexcept { return antiAliasingFilter; }
    int64_t getOutputTimeOffset() const noexcept { return outputBuffer.timeOffset; }

    /** History the down-conversion needs behind the newest target-rate sample: half the
        kernel stretched by the rate ratio, plus a margin for the look-ahead. */
    static int getOutputHistorySize (int host, int target) noexcept
    {
        return (int) ((double) target / (double) host * taps * 0.5) + 10;
    }

private:
    static constexpr int historyInput = taps;
    static constexpr double decimationKaiserBeta = 10.0;

    static float interpolate (const float* table, const float* x, float phasePosition) noexcept
    {
        const auto row = (int) phasePosition;
        const auto fraction = phasePosition - (float) row;
        const auto* lower = table + row * taps;
        const auto* upper = lower + taps;

        float p = 0.0f, q = 0.0f;
        for (int j = 0; j < taps; ++j)
        {
            p += x[j] * lower[j];
            q += x[j] * upper[j];
        }
        return (q - p) * fraction + p;
    }

    /** Interpolates the first `interpolatedChannels` channels; the others copy channel 0. */
    void upsampleInput (int interpolatedChannels) noexcept
    {
        if (outputBuffer.writePosition > outputBuffer.historySize)
            outputBuffer.compact();

        const auto start = outputBuffer.writePosition;
        for (int ch = 0; ch < channelCount; ++ch)
            upsampledChannels[(size_t) ch] = outputBuffer.channels[(size_t) ch].data() + start;

        const double step = (double) hostRate / (double) targetRate;
        double e = (double) (outputBuffer.writePosition + outputBuffer.timeOffset) * step - (double) inputBuffer.timeOffset;
        const auto storage = outputBuffer.storageSize();
        auto writePosition = outputBuffer.writePosition;
        const auto* upTable = (targetRate < hostRate ? decimationTable : sincTable).data();

        for (;;)
        {
            const auto position = (float) e;
            const auto i = (int64_t) position;
            if (i >= inputBuffer.writePosition - halfTaps || writePosition >= storage)
                break;

            const auto fraction = (position - (float) i) * (float) phases;
            for (int ch = 0; ch < interpolatedChannels; ++ch)
                outputBuffer.channels[(size_t) ch][(size_t) writePosition]
                    = interpolate (upTable, inputBuffer.channels[(size_t) ch].data() + i - (halfTaps - 1), fraction);

            ++writePosition;
            e += step;
        }

        for (int ch = interpolatedChannels; ch < channelCount; ++ch)
            std::copy (outputBuffer.channels[0].begin() + start, outputBuffer.channels[0].begin() + writePosition,
                       outputBuffer.channels[(size_t) ch].begin() + start);

        numUpsampledSamples = (int) (writePosition - outputBuffer.writePosition);
        outputBuffer.writePosition = writePosition;
    }

    int moveTimeOrigin() noexcept
    {
        const auto b = outputBuffer.timeOffset;
        const auto seconds = b / targetRate;
        outputBuffer.timeOffset = b % targetRate;
        inputBuffer.timeOffset -= seconds * hostRate;
        return (int) seconds;
    }

    ResampleBuffer inputBuffer, outputBuffer;
    int blockSize = 0, hostRate = 0, targetRate = 0, channelCount = 0;
    int maxUpsampledSamples = 0, historyOutput = 0;
    std::vector<float> sincTable, decimationTable;
    AntiAliasingFilter<filterVariant> antiAliasingFilter;
    std::vector<float*> inputChannels, upsampledChannels;
    int numUpsampledSamples = 0, numHostSamplesInBlock = 0;
    int64_t blockStartPosition = 0;
};

/** The resampler the modules use: 8 taps, 32 phases, 8th-order Butterworth low-pass. */
using DefaultAudioResampler = AudioResampler<8, 32, 8, false>;
} // namespace KorvaneDigital
