#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

/**
    Per-channel peak envelope with attack, hold and release, plus the per-sample maximum over
    the channels (linkedEnvelope).

    Times are set before prepare(); prepare() turns them into one-pole coefficients reaching 99 %
    of a step in the given time. After analyzeBlock() the owner reads channelEnvelopes and
    linkedEnvelope for the samples of that block.
*/
template <typename SampleType>
class EnvelopeFollower
{
public:
    /** ln(100): a coefficient built with it reaches 99 % of a step in the given time. */
    static constexpr SampleType ln100 = (SampleType) 4.60517;

    void prepare (double newSampleRate, int newMaximumBlockSize, int newNumChannels)
    {
        sampleRate = newSampleRate;
        maximumBlockSize = juce::jmax (0, newMaximumBlockSize);
        numChannels = juce::jmax (0, newNumChannels);

        envelopes.assign ((size_t) numChannels, SampleType (0));
        holdCounters.assign ((size_t) numChannels, 0);
        channelEnvelopes.assign ((size_t) numChannels, std::vector<SampleType> ((size_t) maximumBlockSize, SampleType (0)));
        linkedEnvelope.assign ((size_t) maximumBlockSize, SampleType (0));

        holdSamples = (int) (holdMs * (SampleType) 0.001 * (SampleType) sampleRate);
        attackCoefficient = attackMs < (SampleType) 0.01 ? SampleType (1) : coefficientFor (attackMs);
        releaseCoefficient = coefficientFor (releaseMs);
    }

    /** Clears every envelope, hold counter and output vector; keeps the sizes. */
    void reset() noexcept
    {
        std::fill (envelopes.begin(), envelopes.end(), SampleType (0));
        std::fill (holdCounters.begin(), holdCounters.end(), 0);
        for (auto& channel : channelEnvelopes)
            std::fill (channel.begin(), channel.end(), SampleType (0));
        std::fill (linkedEnvelope.begin(), linkedEnvelope.end(), SampleType (0));
    }

    /** Analyses up to the prepared maximum block size of samples (longer blocks are cut there)
        and returns the count analysed. Channels beyond the prepared count are ignored. */
    int analyzeBlock (const SampleType* const* channels, int channelCount, int numSamples) noexcept
    {
        if (channels == nullptr || channelCount <= 0 || numSamples <= 0)
            return 0;

        const auto n = juce::jmin (numSamples, maximumBlockSize);
        const auto k = juce::jmin (channelCount, numChannels);

        for (int c = 0; c < k; ++c)
        {
            const auto* x = channels[c];
            auto& out = channelEnvelopes[(size_t) c];
            auto e = envelopes[(size_t) c];
            auto h = holdCounters[(size_t) c];

            for (int i = 0; i < n; ++i)
            {
                const auto a = x != nullptr ? std::abs (x[i]) : SampleType (0);

                if (e < a)
                {
                    h = holdSamples;
                    e = attackCoefficient >= SampleType (1) ? a : e + (a - e) * attackCoefficient;
                }
                else if (h > 0)
                {
                    --h;
                }
                else if (decayToZero != 0)
                {
                    e *= SampleType (1) - releaseCoefficient;
                }
                else
                {
                    e += (a - e) * releaseCoefficient;
                }

                out[(size_t) i] = e;
                linkedEnvelope[(size_t) i] = c == 0 ? e : juce::jmax (linkedEnvelope[(size_t) i], e);
            }

            envelopes[(size_t) c] = e;
            holdCounters[(size_t) c] = h;
        }

        return n;
    }

    SampleType coefficientFor (SampleType timeMs) const noexcept
    {
        return SampleType (1) - std::exp (SampleType (-1) / (timeMs * (SampleType) 0.001 / ln100 * (SampleType) sampleRate));
    }

    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }
    int getNumChannels() const noexcept { return numChannels; }

    double sampleRate = 44100.0;
    int maximumBlockSize = 0;
    int numChannels = 0;

    SampleType attackMs = 0, holdMs = 0, releaseMs = 0;
    int decayToZero = 0;

    SampleType attackCoefficient = 1, releaseCoefficient = 1;
    int holdSamples = 0;

    std::vector<SampleType> envelopes;
    std::vector<int> holdCounters;
    std::vector<std::vector<SampleType>> channelEnvelopes;
    std::vector<SampleType> linkedEnvelope;
};
