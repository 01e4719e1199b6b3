/*
 * Runs the od pedal processor without the plugin around it and gives tests a signal to feed it and
 * ways to compare the results. PedalRig owns what the pedal works with: an open gate and a state
 * block, both passed to the pedal's constructor, and a configuration that is moved into it. A test
 * calls prepare with the rate and block size before process. TestPedalConfig can be that
 * configuration; whatever a test leaves unset falls back to the edition's answers or to the
 * defaults declared here.
 */
#pragma once

#include "common/TestSignals.h"

#include "BinaryData.h"
#include "KX_dsp_modules/module_base/DecibelGain.h"
#include "KX_dsp_modules/od_pedal/OdPedalProcessor.h"
#include "Tonewick_core/gate/SkipGate.h"
#include "effects/GemelOdPedalConfig.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace pedal_test
{
using Pedal = kx::OdPedalProcessor<12>;

/** The edition's configuration with parts replaced: another default model, another model
    table, another voicing. */
struct TestPedalConfig : TonewickGemel::GemelOdPedalConfig
{
    // Gemel is declared further down, which works because member function bodies see the whole
    // class. The pointer leads into the string held by defaultModel, so that string has to outlive
    // its use.
    const char* getModelJsonData() const override { return defaultModel != nullptr ? defaultModel->data() : Gemel::getModelJsonData(); }
    int getModelJsonSize() const override { return defaultModel != nullptr ? (int) defaultModel->size() : Gemel::getModelJsonSize(); }

    kx::PedalModelJson getModelJsonDataForSampleRate (double rate) const override
    {
        // An empty std::function throws when called, hence the test before the call.
        return modelForRate ? modelForRate (rate) : Gemel::getModelJsonDataForSampleRate (rate);
    }

    float getSubsonicHpfFreqHz() const override { return subsonicHz; }
    bool getVoicingAlwaysOn() const override { return voicingAlwaysOn; }

    using Gemel = TonewickGemel::GemelOdPedalConfig;

    std::shared_ptr<const std::string> defaultModel;
    std::function<kx::PedalModelJson (double)> modelForRate;
    float subsonicHz = 24.0f;
    bool voicingAlwaysOn = false;
};

/** A silence detector that lets every block through, with no gains pending. */
inline SkipGate<float> openGate()
{
    SkipGate<float> gate;
    gate.skipFlag = false;
    gate.gainIsMoving = false;
    return gate;
}

/** A pedal with its own state block, prepared at `rate` for blocks of `blockSize`. */
struct PedalRig
{
    explicit PedalRig (bool atHostRate = true, std::unique_ptr<kx::OdPedalConfigBase> config = std::make_unique<TonewickGemel::GemelOdPedalConfig>())
        : pedal (gate, state, std::move (config))
    {
        state.inputDb = -4.8f;
        state.outputDb = -1.6f;
        pedal.useHostSampleRate = atHostRate;
    }

    void prepare (double rate, int blockSize) { pedal.prepareToPlay (rate, blockSize); }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        pedal.processBlock (buffer, midi);
    }

    // The order of these members matters: the pedal's constructor takes the gate and the state, so
    // both must exist first, and on destruction the pedal goes before them.
    SkipGate<float> gate = openGate();
    kx::OdPedalState state;
    Pedal pedal;
};

/** A guitar-like test signal: a decaying chord with a little noise, different per channel. */
inline void fillGuitar (juce::AudioBuffer<float>& buffer, double rate, juce::int64 startSample, float amplitude = 0.3f)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        // The seed comes from the start sample and the channel, so refilling the same block
        // repeats its noise. Cutting a run into other block sizes changes the noise but not the
        // chord.
        juce::Random noise (startSample * 7 + ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Time counts from the start of the run, so the chord continues smoothly from block to
            // block.
            const auto t = (double) (startSample + i) / rate;
            const auto chord = std::sin (juce::MathConstants<double>::twoPi * 110.0 * t + ch)
                             + 0.6 * std::sin (juce::MathConstants<double>::twoPi * 164.8 * t)
                             + 0.4 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * (1.0 + 0.01 * ch) * t);
            // The three sines add up to at most 2.0, so halving keeps the chord within 1. The
            // decay starts again every two seconds, after falling to about 0.37.
            buffer.setSample (ch, i, amplitude * (float) (chord / 2.0 * std::exp (-0.5 * std::fmod (t, 2.0)))
                                         + 0.01f * (noise.nextFloat() - 0.5f));
        }
    }
}

using test_support::bitIdentical;

// The length comes from a, so b needs at least as many samples. Empty buffers give 0.
inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    float worst = 0.0f;
    for (int i = 0; i < a.getNumSamples(); ++i)
        worst = juce::jmax (worst, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return worst;
}

inline std::string resourceText (const char* data, int size)
{
    return data != nullptr ? std::string (data, (size_t) size) : std::string();
}
} // namespace pedal_test
