#pragma once

#include "KX_dsp_modules/module_base/PlainEffectProcessor.h"

#include "KX_dsp_modules/subband_reverb/SubbandReverbProcessor.h"

#include <array>
#include <functional>

namespace kx
{
/**
    The sub-band resonator reverb module ("SubbandReverbDualMono"): left and right each run
    through an independent, identically built one-channel reverb; channels beyond the second
    pass unchanged. The settings come from the product's state block.

    Turning the reverb on after it has stood aside starts it from silence (engine, filters and
    pre-delay cleared).
*/
class SubbandDualMonoReverbProcessor : public PlainEffectProcessor,
                                       public SmootherResettable
{
public:
    using ConfigFactory = std::function<std::unique_ptr<SubbandReverbConfigBase>()>;
    using ChannelProcessor = SubbandReverbProcessor<1>;

    /** Calls makeConfig once per channel; it must not be empty. The state block must outlive
        the module. */
    SubbandDualMonoReverbProcessor (SubbandReverbState& state, ConfigFactory makeConfig);
    ~SubbandDualMonoReverbProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "SubbandReverbDualMono"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return channels[0]->getTailLengthSeconds(); }
    void reset() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void resetSmoothers() override;

    const ChannelProcessor& getChannel (int index) const noexcept { return *channels[(size_t) index]; }

private:
    SubbandReverbState& state;
    std::array<std::unique_ptr<ChannelProcessor>, 2> channels;
    juce::MidiBuffer noMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubbandDualMonoReverbProcessor)
};
} // namespace kx
