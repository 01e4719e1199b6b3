/*
 * Runs whole audio blocks through a processor built for a chosen host environment, and checks what
 * reaches the tuner and whether the metronome is heard. Plugin sets up the environment and gives
 * access to the practice tools; the tests prepare the processor, switch a tool on and then feed it
 * about a second of sound.
 */
#include <gtest/gtest.h>

#include "KX_core/processor/CoreParams.h"
#include "KX_core/processor/HostEnvironment.h"
#include "KX_core/processor/KorvaneProcessorBase.h"
#include "TonewickProcessor.h"

#include <cmath>
#include <memory>

namespace
{
using Wrapper = juce::AudioProcessor::WrapperType;
namespace Params = KorvaneDigital::Core::Params;

// The member order matters: environment is set up before the processor is constructed and outlives
// it, as members are destroyed in reverse. core is a view of the same object and owns nothing; it
// is null if the cast fails, so the tests assert it first.
struct Plugin
{
    explicit Plugin (Wrapper wrapper)
        : environment ({ KorvaneDigital::HostEnvironment::Host::Other, wrapper }),
          processor (std::make_unique<TonewickProcessor>())
    {
        core = dynamic_cast<KorvaneProcessorBase*> (processor.get());
    }

    // An id that matches no parameter is ignored without an error.
    void setNormalised (const juce::String& id, float value)
    {
        for (auto* p : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
                ranged->setValueNotifyingHost (value);
    }

    KorvaneDigital::ScopedHostEnvironment environment;
    std::unique_ptr<juce::AudioProcessor> processor;
    KorvaneProcessorBase* core = nullptr;
};

// Takes the distance in octaves and allows 0.01 around a whole number. Against 110, a pitch of 220
// gives 1 and passes; 165 gives 0.585 and fails. Zero or less has no logarithm and counts as no
// pitch.
bool sameNoteInSomeOctave (float pitch, float expected)
{
    if (pitch <= 0.0f)
        return false;
    const auto octaves = std::log2 (pitch / expected);
    return std::abs (octaves - std::round (octaves)) < 0.01f;
}
} // namespace

// The tuner hears the input before any gain, in a plug-in host as well as standalone.
TEST (PracticeToolFeed, TunerHearsTheInputBeforeTheInputGainInAPluginHost)
{
    Plugin plugin (Wrapper::wrapperType_VST3);
    ASSERT_NE (plugin.core, nullptr);
    // At -50 dBFS the tuner hears the note; after the input gain at its minimum (-24 dB) it would
    // fall below the tuner's -72 dBFS level gate.
    plugin.setNormalised (Params::INPUT_GAIN_ID.getParamID(), 0.0f);
    plugin.processor->prepareToPlay (48000.0, 256);
    plugin.core->tuner.isActive = true;

    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    const double frequency = 110.0;
    int n = 0;
    for (int b = 0; b < 200; ++b)
    {
        // n runs on across blocks to keep the sine continuous; one period is about 436 samples,
        // longer than a block.
        for (int i = 0; i < block.getNumSamples(); ++i, ++n)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, 0.003f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * n / 48000.0));
        plugin.processor->processBlock (block, midi);
        plugin.core->tuner.processPitchIfReady();
    }

    EXPECT_TRUE (sameNoteInSomeOctave (plugin.core->tuner.getDisplayPitch(), (float) frequency))
        << plugin.core->tuner.getDisplayPitch();
}

// The metronome's click is added at the end of the block, in the standalone application only.
TEST (PracticeToolFeed, MetronomeClicksOnlyInTheStandaloneApplication)
{
    for (const auto wrapper : { Wrapper::wrapperType_VST3, Wrapper::wrapperType_Standalone })
    {
        Plugin plugin (wrapper);
        ASSERT_NE (plugin.core, nullptr);
        plugin.processor->prepareToPlay (48000.0, 512);
        plugin.core->metronome.setBpm (240);
        plugin.core->metronome.startPlaying();

        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        // 51200 samples last 1.07 s, and at 240 bpm a beat comes every 0.25 s.
        for (int b = 0; b < 100; ++b)
        {
            // processBlock works in place, so the last output must not become the next input.
            block.clear();
            plugin.processor->processBlock (block, midi);
            peak = std::max (peak, block.getMagnitude (0, 0, block.getNumSamples()));
        }

        if (wrapper == Wrapper::wrapperType_Standalone)
            EXPECT_GT (peak, 0.05f) << "no click in the standalone application";
        else
            EXPECT_LT (peak, 0.01f) << "a click in a plug-in host";
    }
}
