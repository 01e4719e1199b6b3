#include "Tonewick_core/vorlex/Vorlex1Processor.h"

#include "KX_dsp_modules/module_base/DecibelGain.h"
#include "Tonewick_core/module_editors/VorlexProcessorEditor.h"

#include <cmath>

const juce::Identifier Vorlex1Processor::vorlexDriveId ("vorlexDrive");
const juce::Identifier Vorlex1Processor::vorlexAmountId ("vorlexAmount");
const juce::Identifier Vorlex1Processor::vorlexOutBoostId ("vorlexOutBoost");

namespace
{
/** Multiplies the buffer by a gain that moves from `from` to `to` across the block. Both
    positive: geometrically, so that the drive and its make-up gain, moving in opposite
    directions, keep a steady product instead of bulging mid-block. */
void applyGainChange (juce::AudioBuffer<float>& buffer, float from, float to) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    if (from == to || numSamples < 2)
    {
        if (to != 1.0f)
            buffer.applyGain (to);
        return;
    }

    if (from > 0.0f && to > 0.0f)
    {
        const auto ratio = std::pow (to / from, 1.0f / (float) (numSamples - 1));
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);
            auto gain = from;
            for (int i = 0; i < numSamples; ++i, gain *= ratio)
                samples[i] *= gain;
        }
        return;
    }

    buffer.applyGainRamp (0, numSamples, from, to);
}
} // namespace

Vorlex1Processor::Vorlex1Processor()
    : KorvaneProcessorModuleBase ("VORLEX1", 0,
                                  BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                   .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      trim (Trim {}),
      driveFunction ([this] (juce::AudioBuffer<float>& buffer) { processDrive (buffer); })
{
    setDefaultDevValues();
}

Vorlex1Processor::~Vorlex1Processor()
{
    // Weak references turn null before the cores go.
    masterReference.clear();
}

void Vorlex1Processor::setDefaultDevValues()
{
    moduleTree.setProperty (vorlexDriveId, defaultDriveDb, nullptr);
    moduleTree.setProperty (vorlexAmountId, defaultAmount, nullptr);
    moduleTree.setProperty (vorlexOutBoostId, defaultOutBoostDb, nullptr);
}

void Vorlex1Processor::setTrimDB (float driveDb, float outBoostDb)
{
    Trim newTrim;
    newTrim.inputGain = kx::decibelGain (driveDb, silenceDb);
    // No input means no output: the cores' resting state must not come out with the make-up
    // gain of a drive at silence (which could be over +100 dB).
    const auto makeUpDb = outBoostDb - driveDb;
    newTrim.outputGain = newTrim.inputGain > 0.0f ? kx::decibelGain (makeUpDb, silenceDb) : 0.0f;

    // Settings that are not numbers, or beyond the gain ceiling, are refused rather than held.
    const auto beyondCeiling = driveDb > kx::decibelGainCeiling || (newTrim.inputGain > 0.0f && makeUpDb > kx::decibelGainCeiling);

    if (! std::isfinite (driveDb) || ! std::isfinite (outBoostDb) || beyondCeiling)
    {
        juce::Logger::writeToLog ("Vorlex1Processor::setTrimDB: refused drive " + juce::String (driveDb) + " dB with out boost "
                                  + juce::String (outBoostDb) + " dB; kept the current gains");
        return;
    }

    trim.store (newTrim);

    // Each write notifies this module; the gains above already stand for both values.
    const juce::ScopedValueSetter<bool> writing (writingTrimToTree, true);
    moduleTree.setProperty (vorlexDriveId, driveDb, nullptr);
    moduleTree.setProperty (vorlexOutBoostId, outBoostDb, nullptr);
}

void Vorlex1Processor::setAmount (float amount)
{
    if (! std::isfinite (amount))
    {
        juce::Logger::writeToLog ("Vorlex1Processor::setAmount: refused amount " + juce::String (amount) + "; kept the current amount");
        return;
    }

    moduleTree.setProperty (vorlexAmountId, amount, nullptr);

    for (auto& core : cores)
        core.setAmount (amount);
}

float Vorlex1Processor::readSetting (const juce::Identifier& property, float fallback) const
{
    return (float) static_cast<double> (moduleTree.getProperty (property, fallback));
}

void Vorlex1Processor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Always read from the module's own tree, whichever tree notified.
    if (property == vorlexDriveId || property == vorlexOutBoostId)
    {
        if (! writingTrimToTree)
            setTrimDB (readSetting (vorlexDriveId, defaultDriveDb), readSetting (vorlexOutBoostId, defaultOutBoostDb));
    }
    else if (property == vorlexAmountId)
    {
        setAmount (readSetting (vorlexAmountId, defaultAmount));
    }
}

void Vorlex1Processor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    KorvaneProcessorModuleBase::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    for (auto& core : cores)
        core.prepareToPlay (sampleRate);

    lockstep.restart();
    appliedTrim = trim.load();
}

juce::AudioProcessorEditor* Vorlex1Processor::createEditor()
{
    return new VorlexProcessorEditor (*this);
}

void Vorlex1Processor::releaseResources()
{
    reset();
}

void Vorlex1Processor::reset()
{
    for (auto& core : cores)
        core.reset();

    lockstep.restart();
    appliedTrim = trim.load();
}

void Vorlex1Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processWithBypassChecks (EffectType::insert, buffer, driveFunction);
}

void Vorlex1Processor::processDrive (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto target = trim.load();
    const auto numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() < 1 || numSamples < 1)
        return;

    if (! buffer.hasBeenCleared())
        applyGainChange (buffer, appliedTrim.inputGain, target.inputGain);

    // The first core runs channel 0, the second channel 1; further channels get the gains only.
    // Two equal channels run through the first core alone while the cores' states are equal.
    const auto channels = juce::jmin (2, buffer.getNumChannels());
    const auto asOne = lockstep.takeBlockAsOne (buffer.getArrayOfReadPointers(), channels, numSamples,
                                                [this] { cores[1].copyStateFrom (cores[0]); });

    cores[0].process (buffer.getWritePointer (0), numSamples);
    if (asOne)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
    else if (channels == 2)
        cores[1].process (buffer.getWritePointer (1), numSamples);

    if (! buffer.hasBeenCleared())
        applyGainChange (buffer, appliedTrim.outputGain, target.outputGain);

    appliedTrim = target;
}
