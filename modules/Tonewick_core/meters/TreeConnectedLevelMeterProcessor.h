#pragma once

#include "SimpleLevelAnalyzer2.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cmath>

namespace kx
{
/** A level meter of up to N channels: the block path measures each block through `analyzer` and
    raises `hasNewData`; a timer on the message thread publishes the peaks into value-tree
    properties, letting them fall by `decayCoefficient` per tick when no louder block comes. A
    linked meter publishes the larger of its channels in its first property.

    The timer starts with startPublishing(), not at construction: an owner built on a host's
    thread is still writing the tree the timer reads, with nothing to order the two. */
template <size_t N>
class TreeConnectedLevelMeterProcessor : private juce::Timer
{
public:
    TreeConnectedLevelMeterProcessor (bool isLinked, float timerRateHz)
        : linked (isLinked), refreshRateHz (timerRateHz)
    {
        for (auto& flag : clipped)
            flag = false;

        decayCoefficient = std::exp (-(double) tickMilliseconds() / (double) decayTimeMs);
    }

    ~TreeConnectedLevelMeterProcessor() override { stopTimer(); }

    /** Starts the timer (message thread), once the tree it publishes into is complete. */
    void startPublishing()
    {
        if (! isTimerRunning())
            startTimer (tickMilliseconds());
    }

    /** The timer's period, as startTimerHz gives it. */
    int tickMilliseconds() const noexcept { return 1000 / juce::jmax (1, juce::roundToInt (refreshRateHz)); }

    void prepare (const juce::dsp::ProcessSpec& spec) { analyzer.prepare (spec); }

    /** Milliseconds for the published value to fall to 1/e; below 0.001 it holds. */
    void setDecayTime (float milliseconds)
    {
        decayTimeMs = milliseconds;
        decayCoefficient = milliseconds < 0.001f ? 1.0 : std::exp (-(double) tickMilliseconds() / (double) milliseconds);
    }

    /** Publishes into `tree`'s properties `first` and `second` (message thread). */
    void bindToTree (juce::ValueTree& tree, const juce::Identifier& first, const juce::Identifier& second)
    {
        static_assert (N == 2, "the meter publishes two values");
        publishedValues[0].referTo (tree, first, nullptr, 0.0f);
        publishedValues[1].referTo (tree, second, nullptr, 0.0f);
    }

    float getDecayTime() const noexcept { return decayTimeMs; }

    /** Publishes once; the timer calls this at the refresh rate. */
    void timerCallback() override
    {
        const auto newData = hasNewData.load();

        for (size_t c = 0; c < N; ++c)
        {
            auto v = (float) (decayCoefficient * publishedValues[c].get());
            v = newData && (int) c < analyzer.getNumChannels() ? juce::jmax (v, analyzer.peakLevels[c].load())
                                                               : juce::jmax (v, 0.0f);
            publish (c, v);
        }

        if (linked && N >= 2)
            publish (0, juce::jmax (publishedValues[1].get(), juce::jmax (publishedValues[0].get(), 0.0f)));

        hasNewData = false;
    }

    SimpleLevelAnalyzer2 analyzer { (int) N };
    const bool linked;
    const float refreshRateHz;
    float decayTimeMs = 200.0f;
    double decayCoefficient = 1.0;
    std::atomic<bool> hasNewData { false };
    std::array<juce::CachedValue<float>, N> publishedValues;
    std::array<std::atomic<bool>, N> clipped;

private:
    void publish (size_t channel, float value)
    {
        auto& target = publishedValues[channel];

        if (! target.getValueTree().isValid())
            return;

        if (target.isUsingDefault() || target.get() != value)
            target = value;
    }
};
} // namespace kx
