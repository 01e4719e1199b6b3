#pragma once

#include "KX_dsp_modules/module_base/PlainEffectProcessor.h"

#include "KX_dsp_modules/smoothing/MixRampLength.h"
#include "KX_dsp_modules/smoothing/SmootherResettable.h"
#include "KX_dsp_modules/subband/SubbandReverbEngine.h"
#include "KX_dsp_modules/subband_reverb/SubbandReverbConfigBase.h"
#include "KX_dsp_modules/subband_reverb/SubbandReverbState.h"
#include "dsp_utils/SmoothedBufferValue.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace kx
{
/**
    One channel of the sub-band resonator reverb: pre-delay, the resonator engine, a three-filter
    equaliser (high-pass, peak, low-pass) and a wet gain on the wet path, mixed with the
    untouched input along two smoothed gains.

    Switching the reverb off fades the wet signal out and the dry gain back to unity over the
    mix ramp (10 ms) before the module stands aside; from then on blocks pass bit-identical.

    prepareToPlay() allocates; processBlock(), reset() and resetSmoothers() do not.
*/
template <int NumChannels>
class SubbandReverbProcessor : public PlainEffectProcessor,
                               public SmootherResettable
{
    static_assert (NumChannels == 1, "the module runs one processor per channel");

public:
    using Engine = SubbandReverbEngine<float, 1>;

    /** The state block must outlive the processor. */
    SubbandReverbProcessor (SubbandReverbState& state, std::unique_ptr<SubbandReverbConfigBase> config);
    ~SubbandReverbProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "SubbandReverbPre"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 8.0; }
    void reset() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void resetSmoothers() override;

    //==============================================================================
    /** Re-derives the resonators from the five controls (already limited by the caller). */
    void rebuildResonatorControls (float rt20, float periodMs, float spring, float diffusion, int count) noexcept;

    /** True while the wet path runs: the reverb is on, or still fading out after going off. */
    bool isWetPathRunning() const noexcept { return wetPathRunning; }

    /** True once a block has run through the wet path since the last reset or preparation. */
    bool hasRunSinceReset() const noexcept { return ranSinceReset; }

    const Engine& getEngine() const noexcept { return engine; }
    const SubbandReverbConfigBase& getConfig() const noexcept { return *config; }

    /** One block's worth of settings, read from the state block and limited. */
    struct Settings
    {
        bool enabled = false;
        float rt20 = 1.0f, periodMs = 35.0f, spring = 0.5f, diffusion = 0.5f;
        int count = 0;
        float hpFreq = 19.0f, hpQ = 0.707f, peakFreq = 1000.0f, peakQ = 0.707f, peakGainDb = 0.0f;
        float lpFreq = 21000.0f, lpQ = 0.707f;
        float wetGain = 1.0f, predelaySamples = 0.0f;
        float wetTarget = 0.0f, dryTarget = 1.0f;
    };

    /** The settings in force at the given rate, as the next block will read them. */
    static Settings readSettings (const SubbandReverbState& state, double sampleRate) noexcept;

private:
    void processChunk (juce::AudioBuffer<float>& buffer, const Settings& settings) noexcept;
    void updateEqCoefficientsIfChanged (const Settings& settings) noexcept;
    void rebuildResonatorsIfChanged (const Settings& settings) noexcept;
    bool mixHasSettledAtDry() const noexcept;

    SubbandReverbState& state;
    std::unique_ptr<SubbandReverbConfigBase> config;

    double sampleRate = 0.0;
    int maximumBlockSize = 1;
    bool wetPathRunning = false;
    bool ranSinceReset = false;

    Engine engine;
    juce::AudioBuffer<float> wetBuffer, dryCopy;
    dsputils::SmoothedBufferValue<float> wetGain, dryGain;

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> preDelay;
    int preDelayMaximum = 1;

    juce::dsp::IIR::Filter<float> highPass, peak, lowPass;

    struct EqCache
    {
        bool dirty = true;
        float hpFreq = -1, hpQ = -1, peakFreq = -1, peakQ = -1, peakGainDb = -1, lpFreq = -1, lpQ = -1;
    } eqCache;

    struct ResonatorCache
    {
        bool dirty = true;
        float rt20 = -1, periodMs = -1, spring = -1, diffusion = -1;
        int count = -1;
    } resonatorCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubbandReverbProcessor)
};

extern template class SubbandReverbProcessor<1>;

} // namespace kx
