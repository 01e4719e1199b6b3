#pragma once

#include "KX_dsp_modules/module_base/KorvaneProcessorModuleBase.h"
#include "KX_dsp_modules/resampler/AudioResampler.h"

#include <atomic>

/**
    Stand-ins for the family's three base modules, until the real amplifier (key 2), Vorlex drive
    (key 3) and cabinet (key 5) modules join the build. They have the real modules' names, buses
    and the operations the family processor calls on them, and pass the sound through:

    - the amplifier stand-in converts to the amplifier's 96 kHz model rate and back with the
      amplifier's resampler and runs no model, so the chain already has the amplifier's delay;
    - the cabinet and Vorlex stand-ins are plain pass-throughs behind the module base's bypass,
      skip-gate and fade handling.

    Everything the family base uses of them is reached through the aliases at the end of this
    file: swapping in the real classes means replacing those aliases (and this file) only.
*/
namespace TonewickFamily::StandIns
{
/** The parts of the amplifier configuration that the family base writes. */
struct AmpConfigStandIn
{
    std::atomic<bool> usePerformanceModel { false };
    std::atomic<float> knobValue { 0.0f };
    std::atomic<float> clipperInDb { -1.0f }, clipperOutDb { 0.0f }, ampDspOutDb { 0.0f };
    double modelSampleRate = 96000.0;
};

/** A module with one enabled stereo input bus "Input" and one stereo output bus "Output". */
class StereoStandIn : public KorvaneProcessorModuleBase
{
protected:
    explicit StereoStandIn (const juce::String& moduleName)
        : KorvaneProcessorModuleBase (moduleName, 0, BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                                      .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }
};

class AmpStandIn : public StereoStandIn
{
public:
    inline static const juce::Identifier ampClipperInId { "ampClipperIn" };
    inline static const juce::Identifier ampClipperOutId { "ampClipperOut" };
    inline static const juce::Identifier ampDspOutId { "ampDspOut" };

    AmpStandIn() : StereoStandIn ("Amp") {}

    void prepareToPlay (double sampleRate, int maximumBlockSize) override
    {
        KorvaneProcessorModuleBase::prepareToPlay (sampleRate, maximumBlockSize);
        resampler.prepareToPlay (maximumBlockSize, sampleRate, config.modelSampleRate, 2);
    }

    void reset() override { resampler.reset(); }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        processWithBypassChecks (EffectType::insert, buffer, [this] (juce::AudioBuffer<float>& b) {
            juce::dsp::AudioBlock<float> block (b);
            resampler.processSamplesUp (block);
            resampler.processSamplesDown (block);
        });
    }

    void setClipperIOParams (float inDb, float outDb)
    {
        config.clipperInDb = inDb;
        config.clipperOutDb = outDb;
        moduleTree.setProperty (ampClipperInId, (double) inDb, nullptr);
        moduleTree.setProperty (ampClipperOutId, (double) outDb, nullptr);
    }

    void setGainParameters (float, float outDb)
    {
        config.ampDspOutDb = outDb;
        moduleTree.setProperty (ampDspOutId, (double) outDb, nullptr);
    }

    /** Not on the audio thread when resetNow is true. */
    void setOrbdialParam (float knob, bool /*resetNow*/) { config.knobValue = knob; }

    AmpConfigStandIn& getConfig() noexcept { return config; }

private:
    AmpConfigStandIn config;
    KorvaneDigital::DefaultAudioResampler resampler;
};

class CabStandIn : public StereoStandIn
{
public:
    inline static const juce::Identifier convolutionOutId { "convolutionOut" };

    CabStandIn() : StereoStandIn ("Cab") {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        processWithBypassChecks (EffectType::insert, buffer, [] (juce::AudioBuffer<float>&) {});
    }

    /** Any thread; the real module loads the response with its next block unless told to load now. */
    void setSelectedImpulseResponse (int index, bool loadImmediately)
    {
        selectedIndex = index;
        lastLoadImmediately = loadImmediately;
        ++selectionCount;
    }

    void setTrimDB (float dB) { moduleTree.setProperty (convolutionOutId, (double) dB, nullptr); }

    std::atomic<int> selectedIndex { 0 };
    std::atomic<bool> lastLoadImmediately { false };
    std::atomic<int> selectionCount { 0 };
};

class VorlexStandIn : public StereoStandIn
{
public:
    inline static const juce::Identifier vorlexAmountId { "vorlexAmount" };
    inline static const juce::Identifier vorlexDriveId { "vorlexDrive" };
    inline static const juce::Identifier vorlexOutBoostId { "vorlexOutBoost" };

    VorlexStandIn() : StereoStandIn ("Vorlex") {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        processWithBypassChecks (EffectType::insert, buffer, [] (juce::AudioBuffer<float>&) {});
    }

    void setTrimDB (float driveDb, float outBoostDb)
    {
        moduleTree.setProperty (vorlexDriveId, (double) driveDb, nullptr);
        moduleTree.setProperty (vorlexOutBoostId, (double) outBoostDb, nullptr);
    }

    void setAmount (float amount) { moduleTree.setProperty (vorlexAmountId, (double) amount, nullptr); }
};
} // namespace TonewickFamily::StandIns

// The classes the family base creates and drives under factory keys 2, 5 and 3.
using AmpProcessor = TonewickFamily::StandIns::AmpStandIn;
using CabProcessor = TonewickFamily::StandIns::CabStandIn;
using Vorlex1Processor = TonewickFamily::StandIns::VorlexStandIn;
