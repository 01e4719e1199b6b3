#include <gtest/gtest.h>

#include "EffectTestHelpers.h"
#include "common/TestProcessorBase.h"
#include "KX_dsp_modules/panner/PannerProcessor.h"

using namespace effects_test;

namespace
{
const float minus3dB = std::pow (10.0f, -0.15f);

/** Stands in for the product processor: owns the "pan" parameter, as the host sees it. */
struct ParameterOwner : test_support::TestProcessorBase
{
    ParameterOwner() : TestProcessorBase ("Owner")
    {
        auto parameters = kx::PannerProcessor::getParameters();
        pan = dynamic_cast<juce::AudioParameterFloat*> (parameters.front().get());
        for (auto& parameter : parameters)
            addParameter (parameter.release());
    }

    juce::AudioParameterFloat* pan = nullptr;
};

struct HostNotifications : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int changes = 0;
};

struct PannerFixture : ::testing::Test
{
    PannerFixture() { panner.prepareToPlay (sampleRate, blockSize); }

    /** A mono signal of 1.0 on channel 0 (channel 1 holds rubbish the panner must overwrite). */
    juce::AudioBuffer<float> runConstant (int samples = blockSize)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0f, samples);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.25f, samples);
        panner.processBlock (buffer, midi);
        return buffer;
    }

    static constexpr int blockSize = 128;
    ParameterOwner owner;
    juce::AudioParameterFloat& pan = *owner.pan;
    kx::PannerProcessor panner { pan };
    juce::MidiBuffer midi;
};
} // namespace

TEST (PannerParameter, ReversedMappingDefaultAndTexts)
{
    const auto parameters = kx::PannerProcessor::getParameters();
    ASSERT_EQ (parameters.size(), 1u);
    auto* pan = dynamic_cast<juce::AudioParameterFloat*> (parameters.front().get());
    ASSERT_NE (pan, nullptr);

    EXPECT_EQ (pan->getParameterID(), "pan");
    EXPECT_EQ (pan->getVersionHint(), 1);
    EXPECT_EQ (pan->getName (20), "Pan");
    EXPECT_EQ (pan->get(), 0.0f);
    const juce::AudioProcessorParameter& asHostSeesIt = *pan;
    EXPECT_EQ (asHostSeesIt.getDefaultValue(), 0.5f);

    struct Case { float normalised, position; const char* text; };
    const Case cases[] {
        { 0.0f, 100.0f, "100>" },
        { 0.25f, 50.0f, "50>" },
        { 0.5f, 0.0f, ">C<" },
        { 0.75f, -50.0f, "<50" },
        { 0.65f, -30.0f, "<30" },
        { 0.56f, -12.0f, "<12" }, // whole positions only: pan steps by 1
        { 1.0f, -100.0f, "<100" },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (pan->convertFrom0to1 (c.normalised), c.position, 1.0e-4f) << c.normalised;
        EXPECT_NEAR (pan->convertTo0to1 (c.position), c.normalised, 1.0e-6f) << c.position;
        EXPECT_EQ (asHostSeesIt.getText (c.normalised, 2), juce::String (c.text)) << c.normalised;  // the length is ignored
    }
}

TEST (PannerParameter, HostTextEntryReadsTheDisplayedTexts)
{
    const auto parameters = kx::PannerProcessor::getParameters();
    const juce::AudioProcessorParameter& pan = *parameters.front();

    // A host offers the displayed text back for editing: "<30" must stay left of centre.
    struct Case { const char* text; float normalised; };
    const Case cases[] {
        { "<30", 0.65f }, { "30>", 0.35f }, { ">C<", 0.5f }, { " <12 ", 0.56f }, { "<12.6", 0.565f }, { "6.5e-05>", 0.5f },
        { "-50", 0.75f }, { "50", 0.25f }, { "<250", 1.0f }, { "250>", 0.0f }, { "rubbish", 0.5f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (pan.getValueForText (c.text), c.normalised, 1.0e-6f) << c.text;

    // Any normalised value, however close to the centre, shows a text that reads back to it.
    for (float normalised = 0.0f; normalised <= 1.0f; normalised += 0.005f)
    {
        const auto text = pan.getText (normalised, 0);
        EXPECT_EQ (pan.getText (pan.getValueForText (text), 0), text) << normalised;
    }
}

TEST_F (PannerFixture, HostAutomationPlacesTheMonoInputBetweenTheChannels)
{
    struct Case { float normalised, left, right; };
    const Case cases[] {
        { 0.5f, minus3dB, minus3dB },                                               // centre: -3 dB each
        { 1.0f, std::sqrt (2.0f) * minus3dB, 0.0f },                                // full left: 0 dB left
        { 0.0f, 0.0f, std::sqrt (2.0f) * minus3dB },                                // full right
        { 0.75f, std::sqrt (2.0f * 0.75f) * minus3dB, std::sqrt (2.0f * 0.25f) * minus3dB }, // -50
    };

    for (const auto& c : cases)
    {
        pan.setValueNotifyingHost (c.normalised);
        panner.resetSmoothers();  // the gains ramp otherwise; the ramp has its own test
        const auto out = runConstant();
        EXPECT_NEAR (out.getSample (0, blockSize - 1), c.left, 1.0e-5f) << c.normalised;
        EXPECT_NEAR (out.getSample (1, blockSize - 1), c.right, 1.0e-5f) << c.normalised;
        EXPECT_NEAR (out.getSample (0, 0), c.left, 1.0e-5f) << c.normalised;
    }
}

TEST_F (PannerFixture, APanChangeRampsOverFiftyMilliseconds)
{
    const auto rampSamples = (int) (0.05 * sampleRate);
    pan.setValueNotifyingHost (1.0f);  // centre to full left

    const auto out = runConstant (rampSamples + 10);
    EXPECT_NEAR (out.getSample (1, 0), minus3dB, 0.01f);                    // starts at the centre gain
    EXPECT_GT (out.getSample (1, rampSamples / 2), 0.2f);                   // still on its way
    EXPECT_LT (out.getSample (1, rampSamples / 2), minus3dB);
    EXPECT_NEAR (out.getSample (1, rampSamples + 5), 0.0f, 1.0e-6f);        // arrived
    EXPECT_NEAR (out.getSample (0, rampSamples + 5), std::sqrt (2.0f) * minus3dB, 1.0e-5f);
}

TEST_F (PannerFixture, ResetSmoothersAppliesTheNewGainsAtOnce)
{
    pan.setValueNotifyingHost (0.0f);  // full right
    panner.resetSmoothers();
    const auto out = runConstant (8);
    EXPECT_NEAR (out.getSample (0, 0), 0.0f, 1.0e-6f);
    EXPECT_NEAR (out.getSample (1, 0), std::sqrt (2.0f) * minus3dB, 1.0e-5f);
}

TEST_F (PannerFixture, BypassLeavesBothChannelsUntouched)
{
    panner.getBypassParameter()->setValueNotifyingHost (1.0f);
    const auto out = runConstant();
    EXPECT_EQ (out.getSample (0, 10), 1.0f);
    EXPECT_EQ (out.getSample (1, 10), 0.25f);  // no copy of the input either
}

TEST_F (PannerFixture, BypassedWithAMonoInputClearsTheChannelThatHasNoInput)
{
    // As the product wires it: one input, two outputs.
    auto layout = panner.getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    ASSERT_TRUE (panner.setBusesLayout (layout));
    panner.prepareToPlay (sampleRate, blockSize);

    panner.getBypassParameter()->setValueNotifyingHost (1.0f);
    const auto out = runConstant();
    EXPECT_EQ (out.getSample (0, 10), 1.0f);
    EXPECT_EQ (out.getMagnitude (1, 0, blockSize), 0.0f); // not what the graph left in it
}

TEST_F (PannerFixture, ResettingNeverNotifiesTheHost)
{
    // Hosts record automation and mark the project modified on a notified change.
    HostNotifications host;
    owner.addListener (&host);

    pan.setValueNotifyingHost (pan.convertTo0to1 (-40.0f));
    ASSERT_EQ (host.changes, 1);

    panner.reset();
    panner.releaseResources();
    kx::PannerProcessor another (pan);  // the constructor resets too
    EXPECT_EQ (host.changes, 1);

    owner.removeListener (&host);

    // The reset still brings the panner to the parameter's position.
    EXPECT_NEAR (another.getTargetPan(), -0.4f, 1.0e-6f);
}

TEST_F (PannerFixture, StartsAtTheParametersPresentPosition)
{
    pan.setValueNotifyingHost (pan.convertTo0to1 (100.0f));
    kx::PannerProcessor late (pan);
    late.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, 4);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0f, 4);
    late.processBlock (buffer, midi);
    EXPECT_NEAR (buffer.getSample (0, 0), 0.0f, 1.0e-6f);
    EXPECT_NEAR (buffer.getSample (1, 0), std::sqrt (2.0f) * minus3dB, 1.0e-5f);
}
