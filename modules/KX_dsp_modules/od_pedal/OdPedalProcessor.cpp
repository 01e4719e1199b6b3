// GCC 12 flags its own AVX-512 intrinsics as uninitialised once the network's kernels are
// inlined here (GCC bug 105593, fixed in GCC 13).
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ < 13
 #pragma GCC diagnostic ignored "-Wuninitialized"
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "KX_dsp_modules/od_pedal/OdPedalProcessor.h"

#include "dsp_utils/BlockSlices.h"
#include "dsp_utils/FiniteSignal.h"

#include "KX_dsp_modules/module_base/DecibelGain.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kx
{
namespace
{
template <size_t numBands, size_t... band>
void setVoicingBands (MultibandEQ<numBands>& eq, const std::array<VoicingBand, numBands>& bands, std::index_sequence<band...>)
{
    (eq.template setFilterState<band> (bands[band].type, bands[band].frequencyHz, bands[band].q, bands[band].gainDb), ...);
}
} // namespace

template <int numUnits>
OdPedalProcessor<numUnits>::OdPedalProcessor (SilenceDetectorView skipGateToUse, OdPedalState& stateToUse,
                                              std::unique_ptr<OdPedalConfigBase> configToUse)
    : PlainEffectProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), false)
                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), false)),
      skipGate (skipGateToUse),
      state (stateToUse),
      config (std::move (configToUse))
{
    jassert (config != nullptr);

    for (auto& model : models)
        model.loadFromJson (config->getModelJsonData(), config->getModelJsonSize());
}

template <int numUnits>
OdPedalProcessor<numUnits>::~OdPedalProcessor() = default;

//==============================================================================
template <int numUnits>
int OdPedalProcessor<numUnits>::recurrentDelayFor (double rate, double modelRate) noexcept
{
    const auto ratio = rate / modelRate;
    if (! (ratio >= 1.5)) // below 2 after rounding, or not a number
        return 1;
    return (int) std::lround (ratio); // halves away from zero
}

template <int numUnits>
void OdPedalProcessor<numUnits>::loadModel (const char* data, int size, const juce::String& what)
{
    const auto result = models[0].loadFromJson (data, size);
    if (result.failed())
        juce::Logger::writeToLog ("OdPedal: cannot read " + what + ": " + result.getErrorMessage());
}

template <int numUnits>
void OdPedalProcessor<numUnits>::prepareToPlay (double hostRate, int maximumExpectedSamplesPerBlock)
{
    hostBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);

    // A rate without a model of its own always runs the default model, whatever an earlier
    // preparation loaded.
    const auto trainingRate = config->getTrainingSampleRate();
    const auto forRate = config->getModelJsonDataForSampleRate (hostRate);
    if (forRate.data != nullptr && forRate.size > 0)
    {
        loadModel (forRate.data, forRate.size, "the model for " + juce::String (hostRate) + " Hz");
        modelSampleRate = forRate.sampleRate > 0.0 ? forRate.sampleRate : trainingRate;
    }
    else
    {
        loadModel (config->getModelJsonData(), config->getModelJsonSize(), "the default model");
        modelSampleRate = trainingRate;
    }

    if (! (modelSampleRate > 0.0))
        modelSampleRate = hostRate;

    if (useHostSampleRate)
    {
        processingRate = hostRate;
        processingBlockSize = hostBlockSize;
    }
    else
    {
        processingRate = modelSampleRate;
        processingBlockSize = resampler.prepareToPlay (hostBlockSize, hostRate, std::trunc (modelSampleRate), maxChannels);
    }

    // Both channels read the same file and run the same seeded warm-up, so they would settle
    // to the same state: settle one and copy it.
    models[0].prepare (recurrentDelayFor (processingRate, modelSampleRate), processingRate);
    models[0].warmUp();
    models[1] = models[0];
    lockstep.restart();

    voicingAlwaysOn = config->getVoicingAlwaysOn();

    const auto subsonicHz = config->getSubsonicHpfFreqHz();
    subsonicEnabled = subsonicHz > 0.0f;
    if (subsonicEnabled)
    {
        const auto coefficients = juce::dsp::IIR::Coefficients<float>::makeFirstOrderHighPass (processingRate, subsonicHz);
        for (auto& filter : subsonicFilters)
            filter.coefficients = coefficients;
    }

    const juce::dsp::ProcessSpec monoSpec { processingRate, (juce::uint32) processingBlockSize, 1 };
    const auto bands = config->getVoicingBands();
    for (int ch = 0; ch < maxChannels; ++ch)
    {
        auto& eq = voicing[(size_t) ch];
        eq.prepare (monoSpec);
        setVoicingBands (eq, bands, std::make_index_sequence<OdPedalConfigBase::numVoicingBands>());
        eq.reset(); // sizes each band's state for its design, so processing never has to

        // After the coefficients: the state is sized for their order here, not in a block.
        subsonicFilters[(size_t) ch].prepare (monoSpec);

        dryBuffers[(size_t) ch].assign ((size_t) processingBlockSize, 0.0f);
    }

    onFade.prepare (processingRate, processingBlockSize, fadeSeconds);
    inputGain.prepare (processingRate, processingBlockSize, gainRampSeconds);
    outputGain.prepare (processingRate, processingBlockSize, gainRampSeconds);
    onFade.reset (state.on.load() ? 1.0f : 0.0f);
    inputGain.reset (decibelGain (state.inputDb.load()));
    outputGain.reset (decibelGain (state.outputDb.load()));
}

//==============================================================================
template <int numUnits>
void OdPedalProcessor<numUnits>::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (skipGate.skip || hostBlockSize == 0)
        return;

    const auto numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() == 0 || numSamples == 0)
        return;

    const BlockTargets targets { state.on.load() ? 1.0f : 0.0f,
                                 decibelGain (state.inputDb.load()),
                                 decibelGain (state.outputDb.load()) };

    // Two equal channels run through the first network alone while both networks' states are
    // equal; the filters and the resampler still run on each channel, keeping their own states.
    const auto shareChannels = lockstep.takeBlockAsOne (buffer.getArrayOfReadPointers(), juce::jmin (buffer.getNumChannels(), maxChannels),
                                                        numSamples, [this] {
                                                            models[1].model.copyStateFrom (models[0].model);
                                                            models[1].dcBlocker = models[0].dcBlocker;
                                                        });

    juce::dsp::AudioBlock<float> whole (buffer);
    dsputils::forEachSlice (numSamples, hostBlockSize, [&] (int start, int length) {
        auto hostBlock = whole.getSubBlock ((size_t) start, (size_t) length);

        if (useHostSampleRate)
        {
            processAtProcessingRate (hostBlock, targets, shareChannels);
        }
        else
        {
            processAtProcessingRate (resampler.processSamplesUp (hostBlock), targets, shareChannels);
            resampler.processSamplesDown (hostBlock);
        }
    });

    applySilenceDetectorGains (buffer);

    // A channel's filters would keep a NaN for good: that channel's block goes silent and its
    // filters start afresh; the other channel plays on. Behind the resampler, whose history
    // holds both channels, everything starts afresh.
    for (int ch = 0; ch < juce::jmin (buffer.getNumChannels(), maxChannels); ++ch)
    {
        if (! dsputils::allFinite (buffer.getReadPointer (ch), numSamples))
        {
            buffer.clear (ch, 0, numSamples);
            if (useHostSampleRate)
                resetChannel (ch);
            else
                reset();
        }
    }
}

template <int numUnits>
void OdPedalProcessor<numUnits>::reset()
{
    resampler.reset();
    for (int ch = 0; ch < maxChannels; ++ch)
        resetChannel (ch);
}

template <int numUnits>
void OdPedalProcessor<numUnits>::resetChannel (int channel) noexcept
{
    voicing[(size_t) channel].reset();
    subsonicFilters[(size_t) channel].reset();
    models[(size_t) channel].dcBlocker.reset();
}

template <int numUnits>
void OdPedalProcessor<numUnits>::processAtProcessingRate (juce::dsp::AudioBlock<float> block, const BlockTargets& targets, bool shareChannels) noexcept
{
    const auto numSamples = juce::jmin ((int) block.getNumSamples(), processingBlockSize);

    onFade.process (targets.on, numSamples);
    inputGain.process (targets.inputGain, numSamples);
    outputGain.process (targets.outputGain, numSamples);

    // A mono block runs channel 0 only; channels beyond the second are left alone.
    const auto numChannels = juce::jmin ((int) block.getNumChannels(), maxChannels);
    if (numSamples == 0 || numChannels == 0)
        return;

    for (int ch = 0; ch < numChannels; ++ch)
        prepareChannelPaths (ch, block.getChannelPointer ((size_t) ch), numSamples);

    runNetworks (block, numChannels, numSamples, shareChannels);

    for (int ch = 0; ch < numChannels; ++ch)
        mixChannel (ch, block.getChannelPointer ((size_t) ch), numSamples);
}

template <int numUnits>
void OdPedalProcessor<numUnits>::prepareChannelPaths (int channel, float* x, int numSamples) noexcept
{
    if (subsonicEnabled)
    {
        auto& filter = subsonicFilters[(size_t) channel];
        for (int i = 0; i < numSamples; ++i)
            x[i] = filter.processSample (x[i]);
        filter.snapToZero();
    }

    auto& eq = voicing[(size_t) channel];
    float* dry = dryBuffers[(size_t) channel].data();
    float* samples[] { x };
    float* drySamples[] { dry };
    juce::dsp::AudioBlock<float> wetBlock (samples, 1, (size_t) numSamples);
    juce::dsp::AudioBlock<float> dryBlock (drySamples, 1, (size_t) numSamples);

    // The voicing shapes the dry path only, unless the edition wants it on both.
    if (voicingAlwaysOn)
        eq.process (juce::dsp::ProcessContextReplacing<float> (wetBlock));

    juce::FloatVectorOperations::copy (dry, x, numSamples);

    if (! voicingAlwaysOn)
        eq.process (juce::dsp::ProcessContextReplacing<float> (dryBlock));

    juce::FloatVectorOperations::multiply (x, inputGain.getSmoothedBuffer(), numSamples);
}

template <int numUnits>
void OdPedalProcessor<numUnits>::runNetworks (juce::dsp::AudioBlock<float>& block, int numChannels, int numSamples, bool shareChannels) noexcept
{
    auto& left = models[0];
    auto& right = models[1];
    float* x0 = block.getChannelPointer (0);

    if (shareChannels && numChannels == 2)
    {
        if (left.loaded)
            for (int i = 0; i < numSamples; ++i)
                x0[i] = left.processSample (x0[i]);
        std::copy_n (x0, numSamples, block.getChannelPointer (1));
        return;
    }

    // Each network step waits on the one before it; stepping both channels in one loop lets
    // the processor overlap the two independent chains.
    if (numChannels == 2 && left.loaded && right.loaded)
    {
        float* x1 = block.getChannelPointer (1);
        for (int i = 0; i < numSamples; ++i)
        {
            x0[i] = left.processSample (x0[i]);
            x1[i] = right.processSample (x1[i]);
        }
        return;
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& model = models[(size_t) ch];
        float* x = block.getChannelPointer ((size_t) ch);
        if (model.loaded)
            for (int i = 0; i < numSamples; ++i)
                x[i] = model.processSample (x[i]);
    }
}

template <int numUnits>
void OdPedalProcessor<numUnits>::mixChannel (int channel, float* x, int numSamples) noexcept
{
    const float* dry = dryBuffers[(size_t) channel].data();
    const float* on = onFade.getSmoothedBuffer();

    juce::FloatVectorOperations::multiply (x, outputGain.getSmoothedBuffer(), numSamples);

    for (int i = 0; i < numSamples; ++i)
        x[i] = x[i] * on[i] + dry[i] * (1.0f - on[i]);

    models[(size_t) channel].dcBlocker.snapToZero();
}

template <int numUnits>
void OdPedalProcessor<numUnits>::applySilenceDetectorGains (juce::AudioBuffer<float>& buffer) const noexcept
{
    const auto& gains = skipGate.gains;
    if (! skipGate.gainsPending || gains.empty())
        return;

    // A block longer than the detector analysed holds its last gain.
    const auto numSamples = buffer.getNumSamples();
    const auto covered = juce::jmin (numSamples, (int) gains.size());
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        juce::FloatVectorOperations::multiply (samples, gains.data(), covered);
        if (covered < numSamples)
            juce::FloatVectorOperations::multiply (samples + covered, gains[(size_t) covered - 1], numSamples - covered);
    }
}

template class OdPedalProcessor<12>;
} // namespace kx
