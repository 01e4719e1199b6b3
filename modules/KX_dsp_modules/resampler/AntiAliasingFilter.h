#pragma once

#include "KX_dsp_modules/resampler/CascadeSections.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace KorvaneDigital
{
template <bool variant>
class AntiAliasingFilter;

/**
    Butterworth low-pass as cascaded second-order sections: one shared coefficient set, one
    filter state per channel and section (the sections of a channel run side by side, with
    JUCE's filters' arithmetic: see SectionCascade).
*/
template <>
class AntiAliasingFilter<false>
{
public:
    void prepare (float cutoffHz, double sampleRate, int order, int numChannels)
    {
        stages = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderButterworthMethod (cutoffHz, sampleRate, order);

        channelStages.assign ((size_t) numChannels, {});
        for (auto& cascade : channelStages)
            cascade.setSections (toCascadeSections (stages));

        reset();
    }

    void reset() noexcept
    {
        for (auto& cascade : channelStages)
            cascade.reset();
    }

    /** Filters one channel in place, flushing tiny states to zero at the block's end so that
        decaying tails do not turn denormal. */
    void process (int channel, float* samples, int numSamples) noexcept
    {
        if (channel < 0 || channel >= (int) channelStages.size() || numSamples <= 0)
            return;

        channelStages[(size_t) channel].process (samples, numSamples);
    }

    int getNumStages() const noexcept { return stages.size(); }
    const juce::dsp::IIR::Coefficients<float>* getStage (int index) const { return stages[index].get(); }

private:
    juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<float>> stages;
    std::vector<dsputils::SectionCascade> channelStages;
};
} // namespace KorvaneDigital
