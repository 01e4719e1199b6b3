/*
 * Runs the reverb on up to two channels of a buffer by giving each its own one-channel processor
 * and a view of its samples. Both processors read the same state block, so their settings agree
 * while delay, filter and resonator history stay separate. Before the channels run, a block may
 * clear that history if the reverb is coming back on, and afterwards the output is checked for
 * values that are not finite.
 */
#include "KX_dsp_modules/subband_reverb/SubbandDualMonoReverbProcessor.h"

#include "dsp_utils/FiniteSignal.h"

namespace kx
{
SubbandDualMonoReverbProcessor::SubbandDualMonoReverbProcessor (SubbandReverbState& stateToUse, ConfigFactory makeConfig)
    : PlainEffectProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      state (stateToUse)
{
    for (auto& channel : channels)
        channel = std::make_unique<ChannelProcessor> (state, makeConfig());
}

SubbandDualMonoReverbProcessor::~SubbandDualMonoReverbProcessor() = default;

bool SubbandDualMonoReverbProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    return in == layouts.getMainOutputChannelSet()
        && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

void SubbandDualMonoReverbProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto blockSize = juce::jmax (maximumExpectedSamplesPerBlock, 1);

    for (auto& channel : channels)
        channel->prepareToPlay (sampleRate, blockSize);

    // Read after the loop, because each channel sets its own latency while it prepares. Channel 0
    // can speak for both, since they are prepared alike.
    setLatencySamples (channels[0]->getLatencySamples());
}

void SubbandDualMonoReverbProcessor::releaseResources()
{
    for (auto& channel : channels)
        channel->releaseResources();
}

void SubbandDualMonoReverbProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // A mono buffer runs channel 0 alone, which is why the restart test below asks channel 0 and
    // not channel 1.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);
    const auto numSamples = buffer.getNumSamples();

    if (numSamples == 0 || numChannels == 0)
        return;

    // Coming back on after standing aside: start from silence, not from the old tail.
    if (state.enabled.load() && ! channels[0]->isWetPathRunning() && channels[0]->hasRunSinceReset())
        reset();

    // Each channel processor works on a one-channel view of its own channel, in place.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        // The view refers to the host's samples without copying them, so what the channel
        // processor writes lands directly in the output.
        juce::AudioBuffer<float> channelView (buffer.getArrayOfWritePointers() + ch, 1, numSamples);
        channels[(size_t) ch]->processBlock (channelView, noMidi);
    }

    // A resonator that took in a NaN would ring with it for good.
    if (dsputils::silenceIfNotFinite (buffer))
        reset();
}

void SubbandDualMonoReverbProcessor::reset()
{
    for (auto& channel : channels)
        channel->reset();
}

void SubbandDualMonoReverbProcessor::resetSmoothers()
{
    for (auto& channel : channels)
        channel->resetSmoothers();
}
} // namespace kx
