// The audio block path of TonewickProcessorBase: everything the host's audio thread runs for one
// block, in the order it runs. Preparation, wiring and state live in TonewickProcessorBase.cpp.

#include "Tonewick_core/processor/TonewickProcessorBase.h"

#include "dsp_utils/BlockSlices.h"
#include "dsp_utils/FiniteSignal.h"

#include "KX_dsp_modules/module_base/DecibelGain.h"
#include "KX_dsp_modules/smoothing/SmootherResettable.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Logic lowers a mono track's stereo plug-in output by 3 dB; the plug-in raises it back. */
const float logicMonoToStereoBoost = std::pow (10.0f, 0.15f);
} // namespace

//==============================================================================
void TonewickProcessorBase::processBlock (juce::AudioBuffer<float>& host, juce::MidiBuffer& midi)
{
    processHostBlock (host, midi, false);
}

void TonewickProcessorBase::processBlockBypassed (juce::AudioBuffer<float>& host, juce::MidiBuffer& midi)
{
    // The host's bypass is switched between blocks; the chain keeps playing through the power
    // switch's fade, so the host hears no step either way.
    processHostBlock (host, midi, true);
}

void TonewickProcessorBase::processHostBlock (juce::AudioBuffer<float>& host, juce::MidiBuffer& midi, bool bypassedByHost)
{
    juce::ScopedNoDenormals noDenormals;

    const auto inputs = getTotalNumInputChannels();
    const auto outputs = getTotalNumOutputChannels();
    const auto numSamples = host.getNumSamples();

    if (inputs <= 0 || outputs <= 0 || numSamples <= 0 || host.getNumChannels() <= 0)
        return;

    if (sampleRateUnsupported || preparedBlockSize <= 0)
    {
        // Bypassed, the host still gets its input; otherwise nothing plays.
        if (bypassedByHost)
        {
            if (inputs == 1 && outputs == 2 && host.getNumChannels() >= 2 && ! host.hasBeenCleared())
                host.copyFrom (1, 0, host, 0, 0, numSamples);
        }
        else if (! host.hasBeenCleared())
        {
            host.clear();
        }
        return;
    }

    hostBypassed = bypassedByHost;

    for (int channel = inputs; channel < juce::jmin (outputs, host.getNumChannels()); ++channel)
        host.clear (channel, 0, numSamples);

    makeHostInputFinite (host);

    if (numSamples <= preparedBlockSize)
    {
        processSlice (host, midi);
    }
    else
    {
        // A host block longer than prepared runs in prepared-size pieces; the work buffers, gates
        // and modules are sized for that.
        dsputils::forEachSlice (numSamples, preparedBlockSize, [&] (int start, int length) {
            auto slice = dsputils::sliceOf (host, start, length);
            processSlice (slice, midi);
        });
    }

    limitHostOutput (host);
}

void TonewickProcessorBase::processSlice (juce::AudioBuffer<float>& host, juce::MidiBuffer& midi)
{
    const auto settings = readBlockSettings();
    auto& work = copyHostInputToWorkBuffer (host, settings.channelConfig);

    tuner.addData (work);

    // The engine mutes only blocks above its level gate; muted must mean silent whatever the
    // level, or hum and hiss below -72 dBFS would still reach a high-gain amplifier.
    if (tuner.isActive.load() && tuner.muteOutput.load())
        work.clear();

    skipGateClosedFlag = skipGate.analyzeBlock (work.getArrayOfReadPointers(), work.getNumChannels(), work.getNumSamples());

    if (firstBlockSincePreparation)
    {
        powerFade.reset (settings.powerOff ? 0.0f : 1.0f);
        powerWasOff = settings.powerOff;
        firstBlockSincePreparation = false;
    }

    if (powerWasOff && ! settings.powerOff)
        restartGainsAndSmoothers (settings);

    powerWasOff = settings.powerOff;

    applyGainRamp (work, previousInputGainDb, settings.inputGainDb);
    previousInputGainDb = settings.inputGainDb;

    meterInput (work);
    delayDryPath (host);

    if (settings.powerOff && powerFadeHasEnded())
    {
        // Power off and faded out: the host gets the latency-aligned dry input only.
        powerFade.process (0.0f, host.getNumSamples());
        chainHold.passBlockUnheard();
        raiseForLogicMonoToStereo (host, settings.channelConfig);
        return;
    }

    const auto gateOn = gateEnableParam != nullptr && gateEnableParam->load() >= 0.5f;

    if (gateOn)
        computeGateGains (work, ! gateWasOn);

    gateWasOn = gateOn;
    handOverPendingCabinetChoice();

    if (gateOn && gate.isActive)
        applyGateGains (work);

    // While another thread rewires the chain, the graph is left alone and the chain, faded out
    // before, stays silent.
    if (chainHold.enterGraph())
    {
        graph->graph.processBlock (work, midi);
        chainHold.leaveGraph();
    }
    else
    {
        work.clear();
    }

    // Each module drops a block that went bad and starts afresh; should one still slip through,
    // the host gets silence, never a NaN.
    dsputils::silenceIfNotFinite (work);
    chainHold.applyFade (work);

    applyGainRamp (work, previousOutputGainDb, settings.outputGainDb);
    previousOutputGainDb = settings.outputGainDb;

    mixProcessedIntoHost (host, work, settings.powerOff);
    raiseForLogicMonoToStereo (host, settings.channelConfig);
    meterOutput (host);

    if (runsStandalone)
        feedRecorderAndMetronome (host);
}

//==============================================================================
juce::AudioBuffer<float>& TonewickProcessorBase::copyHostInputToWorkBuffer (const juce::AudioBuffer<float>& host, int config)
{
    const auto numSamples = host.getNumSamples();

    processBuffer.setBufferConfig (numSamples, config == Mono ? 1 : 2);
    auto& work = processBuffer.buf;

    const auto mixesTwoInputs = config != Stereo && getTotalNumInputChannels() >= 2 && host.getNumChannels() >= 2;

    if (mixesTwoInputs)
    {
        // Mono input mode from two inputs (to two outputs, or to one): the guitar may be on
        // either, and an input with nothing plugged in plays digital silence. Which inputs
        // count is latched and a change ramps (TwoInputMonoMix). The host's input stays as it
        // arrived: the dry path plays it.
        if (! monoMixWasRunning)
            monoInputMix.reset();

        monoInputMix.process (host.getReadPointer (0), host.getReadPointer (1), work.getWritePointer (0), numSamples);
    }
    else
    {
        processBuffer.copyAdaptiveFrom (host);
    }

    monoMixWasRunning = mixesTwoInputs;
    work.setNotClear();
    return work;
}

TonewickProcessorBase::BlockSettings TonewickProcessorBase::readBlockSettings() const noexcept
{
    BlockSettings settings;
    settings.channelConfig = channelConfigForAudio.load();
    settings.powerOff = hostBypassed || (powerParam != nullptr && powerParam->load() < 0.5f);
    settings.inputGainDb = inputGainParam != nullptr ? inputGainParam->load() : 0.0f;
    settings.outputGainDb = outputGainParam != nullptr ? outputGainParam->load() : 0.0f;
    return settings;
}

void TonewickProcessorBase::restartGainsAndSmoothers (const BlockSettings& settings)
{
    // Back from power off: whatever changed meanwhile is in force at once, not ramped in.
    previousInputGainDb = settings.inputGainDb;
    previousOutputGainDb = settings.outputGainDb;

    for (auto* node : graph->graph.getNodes())
        if (auto* resettable = dynamic_cast<kx::SmootherResettable*> (node->getProcessor()))
            resettable->resetSmoothers();
}

void TonewickProcessorBase::meterInput (const juce::AudioBuffer<float>& work)
{
    const auto channels = work.getNumChannels();

    inputMeter.analyzer.process (juce::dsp::AudioBlock<const float> (work));
    checkClipping (inputMeter, channels);
    postGateMeter.analyzer.process (juce::dsp::AudioBlock<const float> (work));
    checkClipping (postGateMeter, channels);

    if (inputMeter.clipped[0]) inputClipped[0] = true;
    if (channels >= 2 && inputMeter.clipped[1]) inputClipped[1] = true;
    if (postGateMeter.clipped[0]) postGateClipped = true;
}

void TonewickProcessorBase::delayDryPath (juce::AudioBuffer<float>& host)
{
    // The input as it arrived, delayed by the reported latency, stays in the host's buffer.
    host.setNotClear();
    const auto numSamples = host.getNumSamples();

    for (int channel = 0; channel < juce::jmin (host.getNumChannels(), (int) spec.numChannels); ++channel)
    {
        auto* samples = host.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            dryLatencyDelay.pushSample (channel, samples[i]);
            samples[i] = dryLatencyDelay.popSample (channel);
        }
    }

    if (getTotalNumInputChannels() == 1 && getTotalNumOutputChannels() == 2 && host.getNumChannels() >= 2)
        host.copyFrom (1, 0, host, 0, 0, numSamples);
}

bool TonewickProcessorBase::powerFadeHasEnded() const noexcept
{
    return powerFade.getCurrentValue() <= 0.0f && ! powerFade.isSmoothing();
}

void TonewickProcessorBase::computeGateGains (const juce::AudioBuffer<float>& work, bool justSwitchedOn)
{
    const auto thresholdDb = gateThresholdParam->load();

    if (thresholdDb != lastGateThresholdDb)
    {
        lastGateThresholdDb = thresholdDb;
        setGateThreshold (thresholdDb);
    }

    const auto mode = (int) gateModeParam->load();
    const auto modeChanged = mode != lastGateMode;
    lastGateMode = mode;

    if (gateModeReloadRequested.exchange (false) || modeChanged)
        setGateMode (lastGateMode);

    const auto channels = work.getNumChannels();
    const auto numSamples = work.getNumSamples();

    // Switched on while playing: the signal has been passing at unity, so the gate takes it
    // from there rather than from its closed floor (a drop and reopening would click).
    if (justSwitchedOn)
        gate.resumeFromUnity();

    gate.linked = channels == 1;
    gate.fastEnvelope.analyzeBlock (work.getArrayOfReadPointers(), channels, numSamples);
    gate.slowEnvelope.analyzeBlock (work.getArrayOfReadPointers(), channels, numSamples);

    if (channels == 1)
        gate.computeGainsLinkedStereo (channels, numSamples);
    else
        gate.computeGainsUnlinkedStereo (channels, numSamples);
}

void TonewickProcessorBase::handOverPendingCabinetChoice()
{
    // While the message thread hands the cabinet a choice (a user's response being loaded), a
    // pending choice waits for the next block instead of racing with it.
    if (cabIrValue.load() == appliedCabIrValue.load() || cabHandOverBusy.test_and_set (std::memory_order_acquire))
        return;

    // A choice the cabinet refuses is put back: the processor, the module and the room keep the
    // previous one.
    const auto chosenCab = cabIrValue.load();

    if (applyCabinetChoice (chosenCab))
        onCabSelectionChanged (chosenCab);

    cabHandOverBusy.clear (std::memory_order_release);
}

void TonewickProcessorBase::applyGateGains (juce::AudioBuffer<float>& work)
{
    for (int channel = 0; channel < juce::jmin (work.getNumChannels(), (int) gate.gains.size()); ++channel)
        juce::FloatVectorOperations::multiply (work.getWritePointer (channel), gate.gains[(size_t) channel].data(), work.getNumSamples());
}

void TonewickProcessorBase::mixProcessedIntoHost (juce::AudioBuffer<float>& host, juce::AudioBuffer<float>& work, bool powerOff)
{
    if (powerOff || powerFade.getCurrentValue() < 1.0f || powerFade.isSmoothing())
    {
        fadeBuffer.setBufferConfig (host.getNumSamples(), host.getNumChannels());
        copyBufferForAllChannelConfigsFromTo (work, fadeBuffer.buf);
        crossFadeBuffers (host, fadeBuffer.buf, powerOff);
    }
    else
    {
        powerFade.process (1.0f, host.getNumSamples());
        copyBufferForAllChannelConfigsFromTo (work, host);
    }

    host.setNotClear();
}

void TonewickProcessorBase::raiseForLogicMonoToStereo (juce::AudioBuffer<float>& host, int config)
{
    // Whatever the plug-in plays, processed, fading or dry, is raised alike, so the level does not step.
    if (hostIsLogic && config == MonoToStereo)
        host.applyGain (logicMonoToStereoBoost);
}

void TonewickProcessorBase::meterOutput (const juce::AudioBuffer<float>& host)
{
    const auto channels = host.getNumChannels();

    outputMeter.analyzer.process (juce::dsp::AudioBlock<const float> (host));
    checkClipping (outputMeter, juce::jmin (2, channels));

    if (outputMeter.clipped[0]) outputClipped[0] = true;
    if (channels >= 2 && outputMeter.clipped[1]) outputClipped[1] = true;
}

void TonewickProcessorBase::feedRecorderAndMetronome (juce::AudioBuffer<float>& host)
{
    // The recorder takes the block before the click is added: the click is never recorded.
    const auto numSamples = host.getNumSamples();
    const auto channels = host.getNumChannels();

    if (recorder.isRecording())
        recorder.addSamples (host.getArrayOfReadPointers(), channels, numSamples);

    if (metronome.getIsTappingTempo())
        metronome.processTapTempo (host);

    if (metronome.getIsPlaying())
    {
        metronomeBuffer.setBufferConfig (numSamples, channels);
        metronome.process (metronomeBuffer.buf);

        for (int channel = 0; channel < juce::jmin (2, channels); ++channel)
            host.addFrom (channel, 0, metronomeBuffer.buf, channel, 0, numSamples);
    }
}

//==============================================================================
void TonewickProcessorBase::makeHostInputFinite (juce::AudioBuffer<float>& host) noexcept
{
    // Once, where the signal enters: the dry path, the meters, the tuner, the gates and every
    // module behind them then only ever see finite samples of a bounded level.
    if (host.hasBeenCleared())
        return;

    for (int channel = 0; channel < juce::jmin (getTotalNumInputChannels(), host.getNumChannels()); ++channel)
        dsputils::makeFinite (host.getWritePointer (channel), host.getNumSamples(), inputSampleLimit);
}

void TonewickProcessorBase::limitHostOutput (juce::AudioBuffer<float>& host) noexcept
{
    // The last safety: the entry's limit keeps the modules' states sound, but a sample at it
    // passes every path that plays at unity (the power switch's dry path, the host's bypass, a
    // chain with every module off) and would leave at +60 dBFS.
    if (host.hasBeenCleared())
        return;

    for (int channel = 0; channel < juce::jmin (getTotalNumOutputChannels(), host.getNumChannels()); ++channel)
        dsputils::makeFinite (host.getWritePointer (channel), host.getNumSamples(), outputSampleLimit);
}

void TonewickProcessorBase::crossFadeBuffers (juce::AudioBuffer<float>& destination, juce::AudioBuffer<float>& processed, bool powerOff)
{
    const auto numSamples = destination.getNumSamples();
    powerFade.process (powerOff ? 0.0f : 1.0f, numSamples);
    const auto* weights = powerFade.getSmoothedBuffer();

    for (int channel = 0; channel < juce::jmin (destination.getNumChannels(), processed.getNumChannels()); ++channel)
    {
        auto* dry = destination.getWritePointer (channel);
        const auto* wet = processed.getReadPointer (channel);

        for (int i = 0; i < numSamples; ++i)
            dry[i] = weights[i] * wet[i] + (1.0f - weights[i]) * dry[i];
    }

    destination.setNotClear();

    if (powerOff && powerFadeHasEnded() && onPluginWasBypassed)
        onPluginWasBypassed();
}

void TonewickProcessorBase::applyGainRamp (juce::AudioBuffer<float>& buffer, float fromDb, float toDb)
{
    if (buffer.hasBeenCleared() || buffer.getNumChannels() <= 0 || buffer.getNumSamples() <= 0)
        return;

    const auto from = kx::decibelGain (fromDb);
    const auto to = kx::decibelGain (toDb);

    if (from == to)
    {
        if (from != 1.0f)
            buffer.applyGain (from);
        return;
    }

    // Sample i gets from + i (to - from) / N; the next block starts at `to`.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.applyGainRamp (channel, 0, buffer.getNumSamples(), from, to);
}

void TonewickProcessorBase::checkClipping (kx::TreeConnectedLevelMeterProcessor<2>& meter, int numChannels)
{
    for (int channel = 0; channel < juce::jmin (numChannels, 2); ++channel)
    {
        const auto peak = meter.analyzer.samplePeaks[(size_t) channel].exchange (0.0f);
        meter.clipped[(size_t) channel] = peak >= clipLevel;
    }

    meter.hasNewData = true;
}

bool TonewickProcessorBase::checkAndResetInputClipped (int channel)
{
    return inputClipped[channel == 0 ? 0 : 1].exchange (false);
}

bool TonewickProcessorBase::checkAndResetOutputClipped (int channel)
{
    return outputClipped[channel == 0 ? 0 : 1].exchange (false);
}

bool TonewickProcessorBase::checkAndResetPostGateClipped()
{
    return postGateClipped.exchange (false);
}
