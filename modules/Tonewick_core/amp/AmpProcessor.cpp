#include "Tonewick_core/amp/AmpProcessor.h"

#include "dsp_utils/BlockSlices.h"
#include "dsp_utils/FiniteSignal.h"

#include "KX_dsp_modules/module_base/DecibelGain.h"

#include <algorithm>
#include <cmath>
#include <utility>

const juce::Identifier AmpProcessor::ampClipperInId { "ampClipperIn" };
const juce::Identifier AmpProcessor::ampClipperOutId { "ampClipperOut" };
const juce::Identifier AmpProcessor::ampDspOutId { "ampDspOut" };

namespace
{
/** 0 dB is unity and skips the multiplication; -100 dB and below is silence. */
void applyDecibels (float* samples, int numSamples, float db) noexcept
{
    if (db == 0.0f)
        return;
    juce::FloatVectorOperations::multiply (samples, kx::decibelGain (db), numSamples);
}

void applyDecibels (juce::dsp::AudioBlock<float>& block, float db) noexcept
{
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        applyDecibels (block.getChannelPointer (ch), (int) block.getNumSamples(), db);
}
} // namespace

AmpProcessor::AmpProcessor (SkipGate<float>& gate, std::unique_ptr<TonewickConfigBase> newConfig)
    : KorvaneProcessorModuleBase ("Amp", 0,
                                  BusesProperties()
                                      .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                      .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      config (std::move (newConfig)),
      skipGate (gate)
{
    jassert (config != nullptr);
    setDefaultDevValues();

    for (auto& registration : config->registrations)
        registration.registerFactory (modelsManager, registration.identifier);

    for (auto& registration : config->registrations)
    {
        const auto result = registration.registerJson (modelsManager, registration.identifier, registration.data, registration.size);
        if (result.failed())
            noteFailure (result);
        if (result.failed() && registrationResult.wasOk())
            registrationResult = result;
    }

    config->setupModelStates (modelsManager, modelStates);
    modelLoadResult = registrationResult;
}

AmpProcessor::~AmpProcessor() = default;

void AmpProcessor::noteFailure (const juce::Result& result)
{
    juce::Logger::writeToLog ("AmpProcessor: " + result.getErrorMessage() + "; the amplifier passes its input through while this model is chosen");
}

AmpModelState* AmpProcessor::findState (ModelContainer* engine) noexcept
{
    if (engine == nullptr)
        return nullptr;
    auto it = modelStates.find (engine);
    return it != modelStates.end() ? it->second.get() : nullptr;
}

AmpModelState* AmpProcessor::getModelState (const juce::Identifier& id) noexcept
{
    return findState (modelsManager.findEngine (id));
}

void AmpProcessor::putEngineManagerAtRest() noexcept
{
    modelsManager.getEngineManager().setAtRest (config->getCurrentModelId());
}

void AmpProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    preparedHostBlockSize = juce::jmax (1, maximumBlockSize);
    preparedModelBlockSize = resampler.prepareToPlay (preparedHostBlockSize, sampleRate, config->modelSampleRate, 2);
    hostBandLimit.prepare (sampleRate, config->modelSampleRate, 2);
    const juce::dsp::ProcessSpec spec { config->modelSampleRate, (juce::uint32) preparedModelBlockSize, 2 };

    if (fadeScratch.getNumChannels() != 2 || fadeScratch.getNumSamples() != preparedModelBlockSize)
        fadeScratch.setSize (2, preparedModelBlockSize);

    const auto knob = config->knobValue.load();
    if (auto* state = getModelState (config->getCurrentModelId()))
        modelsManager.warmUpGainParam = state->conditioningForKnob (knob);

    putEngineManagerAtRest();

    const auto built = modelsManager.prepare (spec, true);
    if (built.failed())
        noteFailure (built);
    modelLoadResult = registrationResult.failed() ? registrationResult : built;

    for (auto& [engine, state] : modelStates)
    {
        state->prepare (spec);
        state->reset (knob);
    }

    softClipper.prepare (preparedHostBlockSize);
    lastModelBlockSize = 0;

    // Fresh resampler and filters, and the models' channels warmed up alike: every channel's
    // state is the same until their inputs first differ.
    lockstep.restart();
}

void AmpProcessor::releaseResources()
{
    reset();
}

void AmpProcessor::reset()
{
    putEngineManagerAtRest();
    hostBandLimit.reset();
    const auto knob = config->knobValue.load();
    for (auto& [engine, state] : modelStates)
        state->reset (knob);
}

void AmpProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (bypassParameter->get() || preparedHostBlockSize <= 0)
        return;

    if (skipGate.skipFlag)
    {
        // Silent input: the model does not run, so its smoothers would stand still and a knob
        // moved meanwhile would swell in under the first note. Put them at the knob instead;
        // nothing is heard until the skip gate opens again.
        auto& engines = modelsManager.getEngineManager();
        if (auto* state = findState (engines.findEngine (engines.currentId)))
            state->settleAt (config->knobValue.load());
        return;
    }

    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);
    if (numChannels == 0)
        return;

    juce::dsp::AudioBlock<float> whole (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) buffer.getNumSamples());
    // A mono guitar on a stereo track gives two equal channels: the model, most of the cost,
    // then runs once. Once they part, channel 1 takes over the model states it was not advancing.
    const auto shareChannels = lockstep.takeBlockAsOne (buffer.getArrayOfReadPointers(), numChannels, buffer.getNumSamples(), [this] {
        for (auto& [id, engine] : modelsManager.getEngineManager().engines)
            engine.copyChannelState (0, 1);
    });

    // A host may deliver more than it announced: run such a block in prepared-size pieces.
    dsputils::forEachSlice (buffer.getNumSamples(), preparedHostBlockSize, [&] (int start, int length) {
        processChunk (whole.getSubBlock ((size_t) start, (size_t) length), start, shareChannels);
    });

    // The resampler's, the filters' and the networks' states would keep a NaN (or a state driven
    // far beyond anything a guitar gives) for good: start afresh.
    if (dsputils::silenceIfNotFinite (buffer) || std::exchange (conversionWentBad, false))
    {
        reset();
        resampler.reset();
        for (auto& [id, engine] : modelsManager.getEngineManager().engines)
            engine.resetStates();
    }
}

void AmpProcessor::processChunk (juce::dsp::AudioBlock<float> block, int skipGainOffset, bool shareChannels) noexcept
{
    auto& engines = modelsManager.getEngineManager();
    const auto numChannels = (int) block.getNumChannels();
    const auto runnable = [this, numChannels] (ModelContainer* engine) {
        return engine != nullptr && engine->getNumInstances() >= numChannels && findState (engine) != nullptr;
    };

    auto* current = engines.findEngine (engines.currentId);
    if (! runnable (current))
        return; // no model to play: the input passes through (the failure was reported at load)

    if (! config->getBypassInternalClipper())
    {
        applyDecibels (block, config->clipperInDb.load());
        softClipper.process (block);
        applyDecibels (block, config->clipperOutDb.load());
    }

    auto modelBlock = resampler.processSamplesUp (block, shareChannels);
    const auto n = juce::jmin ((int) modelBlock.getNumSamples(), preparedModelBlockSize);
    modelBlock = modelBlock.getSubBlock (0, (size_t) n);

    // A sample that is not finite would stay in the conversion's filters, and the network, which
    // clears itself on such a step, would hide it by playing silence for good.
    for (size_t ch = 0; ch < modelBlock.getNumChannels(); ++ch)
    {
        if (! dsputils::allFinite (modelBlock.getChannelPointer (ch), n))
        {
            modelBlock.clear();
            conversionWentBad = true;
            break;
        }
    }
    lastModelBlockSize = n;

    // Never fade towards a model that cannot run: stay on the one that plays.
    auto requested = config->getCurrentModelId();
    if (! runnable (engines.findEngine (requested)))
        requested = engines.currentId;

    const auto knob = config->knobValue.load();
    const auto [started, didStart] = engines.processCrossfadeTo (requested, n);
    if (didStart)
        if (auto* startedState = findState (started))
            startedState->reset (knob);

    auto& currentState = *findState (current);
    currentState.processSmoothers (knob, n);

    auto* target = engines.isCrossfading ? engines.findEngine (engines.targetId) : nullptr;
    if (target != nullptr && runnable (target))
    {
        auto& targetState = *findState (target);
        targetState.processSmoothers (knob, n);

        fadeScratch.setSize (numChannels, n, false, false, true);
        juce::dsp::AudioBlock<float> scratch (fadeScratch);
        scratch.copyFrom (modelBlock);

        runModelChain (*target, targetState, scratch, shareChannels);
        runModelChain (*current, currentState, modelBlock, shareChannels);

        // Equal gain: the two models play the same amplifier, so their outputs are alike, and
        // weights that sum to one never lift the level (equal power would, by up to 3 dB).
        const auto* fade = engines.fadeGainBuffer.data();
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* out = modelBlock.getChannelPointer ((size_t) ch);
            const auto* in = scratch.getChannelPointer ((size_t) ch);
            for (int i = 0; i < n; ++i)
            {
                const auto x = fade[i];
                const auto toTarget = x * x * (3.0f - 2.0f * x);
                out[i] += toTarget * (in[i] - out[i]);
            }
        }
    }
    else
    {
        runModelChain (*current, currentState, modelBlock, shareChannels);
    }

    engines.justFinishedCrossfading();
    for (int ch = 0; ch < numChannels; ++ch)
        hostBandLimit.process (ch, modelBlock.getChannelPointer ((size_t) ch), n);
    resampler.processSamplesDown (block, shareChannels);

    if (skipGate.gainIsMoving)
    {
        const auto available = juce::jmax (0, (int) skipGate.gainBuffer.size() - skipGainOffset);
        const auto count = juce::jmin ((int) block.getNumSamples(), available);
        const auto* gain = skipGate.gainBuffer.data() + skipGainOffset;
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::multiply (block.getChannelPointer ((size_t) ch), gain, count);
    }
}

void AmpProcessor::runModelChain (ModelContainer& engine, AmpModelState& state, juce::dsp::AudioBlock<float>& block, bool shareChannels) noexcept
{
    const auto n = (int) block.getNumSamples();
    const auto numChannels = (int) block.getNumChannels();
    const auto outDb = config->ampDspOutDb.load();
    const auto invert = config->getInvertAmpPolarity();

    // Stage after stage over the channels: the filters run on every channel so that their
    // states stay each channel's own; with shared channels the model runs on channel 0 only.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = block.getChannelPointer ((size_t) ch);
        auto channelBlock = block.getSingleChannelBlock ((size_t) ch);

        juce::FloatVectorOperations::multiply (samples, state.driveGains.data(), n);

        if (! state.eqABypassed)
            state.eqAByChannel[(size_t) ch]->process (juce::dsp::ProcessContextReplacing<float> (channelBlock));
    }

    const auto modelChannels = shareChannels ? juce::jmin (1, numChannels) : numChannels;

    for (int ch = 0; ch < modelChannels; ++ch)
        engine.processModel (ch, block.getChannelPointer ((size_t) ch), state.gainParam.values.data(), n);

    for (int ch = modelChannels; ch < numChannels; ++ch)
        std::copy_n (block.getChannelPointer (0), n, block.getChannelPointer ((size_t) ch));

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = block.getChannelPointer ((size_t) ch);
        auto channelBlock = block.getSingleChannelBlock ((size_t) ch);

        if (! state.eqBBypassed)
            state.eqBByChannel[(size_t) ch]->process (juce::dsp::ProcessContextReplacing<float> (channelBlock));

        engine.processOutputFilter (ch, samples, n);
        juce::FloatVectorOperations::multiply (samples, state.makeUpGains.data(), n);
        applyDecibels (samples, n, outDb);

        if (invert)
            juce::FloatVectorOperations::negate (samples, samples, n);
    }
}

void AmpProcessor::setClipperIOParams (float inDb, float outDb)
{
    config->clipperInDb = inDb;
    config->clipperOutDb = outDb;
    moduleTree.setProperty (ampClipperInId, (double) inDb, nullptr);
    moduleTree.setProperty (ampClipperOutId, (double) outDb, nullptr);
}

void AmpProcessor::setGainParameters (float, float outDb)
{
    config->ampDspOutDb = outDb;
    moduleTree.setProperty (ampDspOutId, (double) outDb, nullptr);
}

void AmpProcessor::setOrbdialParam (float knob, bool resetNow)
{
    config->knobValue = knob;
    if (resetNow)
        if (auto* state = getModelState (config->getCurrentModelId()))
            state->reset (knob);
}

void AmpProcessor::setDefaultDevValues()
{
    moduleTree.setProperty (ampClipperInId, (double) config->clipperInDb.load(), nullptr);
    moduleTree.setProperty (ampClipperOutId, (double) config->clipperOutDb.load(), nullptr);
    moduleTree.setProperty (ampDspOutId, (double) config->ampDspOutDb.load(), nullptr);
}

void AmpProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != moduleTree)
        return;

    if (property == ampClipperInId || property == ampClipperOutId)
    {
        const auto inDb = (float) moduleTree.getProperty (ampClipperInId, config->clipperInDb.load());
        const auto outDb = (float) moduleTree.getProperty (ampClipperOutId, config->clipperOutDb.load());
        setClipperIOParams (inDb, outDb);
    }
    else if (property == ampDspOutId)
    {
        setGainParameters (0.0f, (float) moduleTree.getProperty (ampDspOutId, config->ampDspOutDb.load()));
    }
}
