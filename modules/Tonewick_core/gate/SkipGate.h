#pragma once

#include "KX_dsp_modules/envelope/EnvelopeFollower.h"

#include <vector>

/**
    Silence detector: decides per block whether the input has been silent long enough for the
    heavy modules to skip their work.

    A fast envelope follows the input. Any sample above `threshold` sets the gain to 1 and
    restarts the hold count; otherwise the gain decays geometrically (-40 dB per releaseMs). The
    verdict is "skip" once no sound was found in the block, the hold count has run out and the
    gain is at or below -80 dB. gainBuffer holds the gain of every sample of the last block.
*/
template <typename SampleType>
class SkipGate
{
public:
    static constexpr SampleType silentGain = (SampleType) 1.0e-4;

    void prepare (double fs, int newMaximumBlockSize, int newNumChannels)
    {
        sampleRate = fs;
        maximumBlockSize = juce::jmax (0, newMaximumBlockSize);
        numChannels = juce::jmax (0, newNumChannels);

        envelope.attackMs = 0;
        envelope.holdMs = 2;
        envelope.releaseMs = 2;
        envelope.decayToZero = 1;
        envelope.prepare (fs, maximumBlockSize, numChannels);

        gainBuffer.assign ((size_t) maximumBlockSize, SampleType (0));
        holdSamples = (int) (holdMs * (SampleType) 0.001 * (SampleType) fs);
        setReleaseMs (releaseMs);
        reset();
    }

    void reset() noexcept
    {
        envelope.reset();
        gain = 0;
        openedInBlock = false;
        holdCounter = 0;
        gainIsMoving = false;
        skipFlag = true;
        std::fill (gainBuffer.begin(), gainBuffer.end(), SampleType (0));
    }

    /** Sets releaseMs and its per-sample decay factor for the prepared rate. */
    void setReleaseMs (SampleType ms) noexcept
    {
        releaseMs = ms;
        releaseCoefficient = std::exp (SampleType (-1) / ((SampleType) sampleRate * releaseMs * (SampleType) 0.001 / EnvelopeFollower<SampleType>::ln100));
    }

    /** Sets holdMs and holdSamples for the prepared rate. */
    void setHoldMs (SampleType ms) noexcept
    {
        holdMs = ms;
        holdSamples = (int) (holdMs * (SampleType) 0.001 * (SampleType) sampleRate);
    }

    /** Analyses one block (at most the prepared maximum block size of samples; longer blocks
        are cut there) and returns the skip verdict. */
    bool analyzeBlock (const SampleType* const* channels, int channelCount, int numSamples) noexcept
    {
        const auto n = envelope.analyzeBlock (channels, channelCount, numSamples);
        const auto* e = useLinkedEnvelope || envelope.channelEnvelopes.empty() ? envelope.linkedEnvelope.data()
                                                                               : envelope.channelEnvelopes.front().data();

        const auto g0 = gain;
        auto g = g0;
        bool opened = false, moved = false;

        for (int i = 0; i < n; ++i)
        {
            if (e[i] > threshold)
            {
                holdCounter = holdSamples;
                g = 1;
                opened = true;
            }
            else
            {
                const auto next = releaseCoefficient * g;
                moved = moved || next != g;
                g = next;
                holdCounter = juce::jmax (0, holdCounter - 1);
            }

            gainBuffer[(size_t) i] = g;
        }

        gain = g;
        openedInBlock = opened;
        gainIsMoving = g0 < (SampleType) 0.999 || g < (SampleType) 0.999 || moved;
        skipFlag = ! opened && holdCounter <= 0 && g <= silentGain;
        return skipFlag;
    }

    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }

    double sampleRate = 44100.0;
    int maximumBlockSize = 0, numChannels = 0;
    EnvelopeFollower<SampleType> envelope;
    SampleType threshold = (SampleType) 1.0e-6;
    SampleType releaseMs = 10;
    SampleType holdMs = 200;
    bool useLinkedEnvelope = true;
    SampleType releaseCoefficient = 0;
    int holdSamples = 0;
    SampleType gain = 0;
    bool openedInBlock = false;
    int holdCounter = 0;
    bool gainIsMoving = false;
    bool skipFlag = true;
    std::vector<SampleType> gainBuffer;
};
