#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace KorvaneDigital
{
template <bool variant>
class AntiAliasingFilter;

/**
    Butterworth low-pass as cascaded second-order sections: one shared coefficient set, one
    filter state per channel and section.
*/
template <>
class AntiAliasingFilter<false>
{
public:
    void prepare (float cutoffHz, double sampleRate, int order, int numChannels)
    {
        stages = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderButterworthMethod (cutoffHz, sampleRate, order);

        channelStages.clear();
        channelStages.resize ((size_t) numChannels);
        for (auto& chain : channelStages)
            for (auto* coefficients : stages)
                chain.push_back (std::make_unique<juce::dsp::IIR::Filter<float>> (coefficients));

        reset();
    }

    void reset() noexcept
    {
        for (auto& chain : channelStages)
            for (auto& stage : chain)
                stage->reset();
    }

    /** Filters one channel in place, section by section, flushing tiny states to zero so that
        decaying tails do not turn denormal. */
    void process (int channel, float* samples, int numSamples) noexcept
    {
        if (channel < 0 || channel >= (int) channelStages.size() || numSamples <= 0)
            return;

        juce::dsp::AudioBlock<float> block (&samples, 1, (size_t) numSamples);
        juce::dsp::ProcessContextReplacing<float> context (block);

        for (auto& stage : channelStages[(size_t) channel])
        {
            stage->process (context);
            stage->snapToZero();
        }
    }

    int getNumStages() const noexcept { return stages.size(); }
    const juce::dsp::IIR::Coefficients<float>* getStage (int index) const { return stages[index].get(); }

private:
    juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<float>> stages;
    std::vector<std::vector<std::unique_ptr<juce::dsp::IIR::Filter<float>>>> channelStages;
};
} // namespace KorvaneDigital
