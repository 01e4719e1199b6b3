#include <gtest/gtest.h>

#include "common/BundleTestSupport.h"
#include "common/ChunkedAudioFiles.h"
#include "common/ResourceMeter.h"
#include "common/TestWavImages.h"

#include <cmath>

using namespace test_support;

namespace
{
/** What the plug-in itself wrote, unwrapped from JUCE's host-side VST3 state. */
std::unique_ptr<juce::XmlElement> pluginStateOf (juce::AudioPluginInstance& plugin)
{
    const auto wrapper = xmlOf (stateOf (plugin));
    if (wrapper == nullptr || wrapper->getChildByName ("IComponent") == nullptr)
        return nullptr;

    juce::MemoryBlock component;
    if (! component.fromBase64Encoding (wrapper->getChildByName ("IComponent")->getAllSubText()))
        return nullptr;

    return xmlOf (component);
}

/** Hands the plug-in a state of its own format, as a host restoring a project does. */
void restorePluginState (juce::AudioPluginInstance& plugin, const juce::XmlElement& state)
{
    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (binaryOf (state).toBase64Encoding());

    const auto hostState = binaryOf (wrapper);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

const juce::XmlElement* savedParam (const juce::XmlElement& state, const juce::String& id)
{
    if (auto* params = state.getChildByName ("PARAMETERS"))
        for (auto* param : params->getChildIterator())
            if (param->getStringAttribute ("id") == id)
                return param;
    return nullptr;
}

/** Plays a decaying click through the plug-in and returns the output's peak; -1 for output that is not finite. */
float playClick (juce::AudioPluginInstance& plugin)
{
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (numBufferChannels (plugin), 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;

    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        if (block == 0)
            for (int c = 0; c < plugin.getTotalNumInputChannels(); ++c)
                for (int i = 0; i < 64; ++i)
                    buffer.setSample (c, i, 0.5f * std::exp (-i / 8.0f));

        plugin.processBlock (buffer, midi);

        for (int c = 0; c < plugin.getTotalNumOutputChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                if (! std::isfinite (buffer.getSample (c, i)))
                    return -1.0f;
                peak = juce::jmax (peak, std::abs (buffer.getSample (c, i)));
            }
    }

    plugin.releaseResources();
    return peak;
}
} // namespace

TEST (HostState, ALegacyStateIsRestoredThroughTheBundle)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);

    // The older format: no version, parameters as direct children of the root.
    juce::XmlElement legacy ("TonewickState");
    legacy.setAttribute ("uiWidth", 950);
    legacy.setAttribute ("monoOn", 0);
    legacy.setAttribute ("cabIrValue", 3);
    legacy.setAttribute ("ultraQualityOn", 0);
    legacy.setAttribute ("customIrPath", "/a/project/folder/that/is/gone.wav");

    for (const auto& [id, value] : { std::pair<const char*, double> { "Output-Volume", -6.5 }, { "DSP-Quality", 0.0 } })
    {
        auto* param = legacy.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }

    restorePluginState (*plugin, legacy);

    EXPECT_EQ (parameterNamed (*plugin, "DSP Quality")->getCurrentValueAsText(), "Normal");

    const auto state = pluginStateOf (*plugin);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("versionNumber"), "1.0.213");
    EXPECT_EQ (state->getIntAttribute ("uiWidth"), 950);
    EXPECT_EQ (state->getIntAttribute ("monoOn"), 0);
    EXPECT_EQ (state->getIntAttribute ("cabIrValue"), 3);
    // The file is gone and not chosen: the path is dropped.
    EXPECT_EQ (state->getStringAttribute ("customIrPath"), "");
    ASSERT_NE (savedParam (*state, "Output-Volume"), nullptr);
    EXPECT_DOUBLE_EQ (savedParam (*state, "Output-Volume")->getDoubleAttribute ("value"), -6.5);
    EXPECT_NE (state->getChildByName ("FILTERGRAPH"), nullptr);

    EXPECT_GT (playClick (*plugin), 0.0f);
}

TEST (HostState, AUsersImpulseResponseTravelsWithTheProjectIntoAFreshInstance)
{
    // A short, bright response, as a user's file might hold.
    std::vector<float> response (2400);
    for (size_t i = 0; i < response.size(); ++i)
        response[i] = (i % 2 == 0 ? 0.6f : -0.6f) * std::exp (-(float) i / 300.0f);
    const auto wavText = test_support::makeWavImage ({ response }, 48000.0).toBase64Encoding();

    auto first = loadBundle();
    ASSERT_NE (first, nullptr);
    auto state = pluginStateOf (*first);
    ASSERT_NE (state, nullptr);
    state->setAttribute ("cabIrValue", 2);
    state->setAttribute ("customIrPath", "/home/someone/irs/bright.wav");
    state->setAttribute ("customIrWavData", wavText);
    state->setAttribute ("customIrSampleRate", 48000.0);
    restorePluginState (*first, *state);
    EXPECT_GT (playClick (*first), 0.0f);

    juce::MemoryBlock project;
    first->getStateInformation (project);
    first.reset();

    auto second = loadBundle();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (project.getData(), (int) project.getSize());

    const auto restored = pluginStateOf (*second);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getIntAttribute ("cabIrValue"), 2);
    EXPECT_EQ (restored->getStringAttribute ("customIrPath"), "/home/someone/irs/bright.wav");
    EXPECT_EQ (restored->getStringAttribute ("customIrWavData"), wavText);
    EXPECT_EQ (restored->getDoubleAttribute ("customIrSampleRate"), 48000.0);
    EXPECT_GT (playClick (*second), 0.0f);
}

// A project whose state hides deep markup in overlong UTF-8 (C0 BC reads as '<' to a lenient
// decoder) and pads after the root is refused as damaged text, as a host restores it, and the
// instance keeps the state it had.
TEST (HostState, AStateHidingMarkupInOverlongUtf8IsRefusedThroughTheBundle)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);

    const auto before = pluginStateOf (*plugin);
    ASSERT_NE (before, nullptr);

    std::string text = "<TonewickState versionNumber=\"1.0.213\">";
    for (int i = 0; i < 100000; ++i)
        text += "\xc0\xbc" "b>";
    text += "</TonewickState>";
    text.append (100000, ' ');

    // The processor's binary XML form: "VC2!", the text's length, the text and its NUL.
    juce::MemoryOutputStream component;
    component.writeInt (0x21324356);
    component.writeInt ((int) text.size() + 1);
    component.write (text.data(), text.size());
    component.writeByte (0);

    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (component.getMemoryBlock().toBase64Encoding());
    const auto hostState = binaryOf (wrapper);
    plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());

    const auto after = pluginStateOf (*plugin);
    ASSERT_NE (after, nullptr);
    EXPECT_TRUE (after->isEquivalentTo (before.get(), false));
    EXPECT_GT (playClick (*plugin), 0.0f);
}

// A project whose response carries a bext chunk claiming 2 GB took a host 10 to 28 seconds and
// 4.3 GB to restore (JUCE's WAV reader allocated the chunk). Behind the samples the chunk is
// skipped and the response plays; in front of them it hides them, and the response is refused.
TEST (HostState, AResponseWhoseChunkClaimsGigabytesIsRestoredInLittleMemoryThroughTheBundle)
{
    using test_support::Container;

    for (const auto place : { 2, 1 })
    {
        SCOPED_TRACE (place == 2 ? "after the samples" : "before the samples");
        auto chunks = audioChunks (Container::wav, 2300);
        auto bext = metadataChunk (Container::wav, "bext", 4);
        bext.claimedSize = 0x7fffffffu;
        chunks.insert (chunks.begin() + place, bext);

        auto plugin = loadBundle();
        ASSERT_NE (plugin, nullptr);
        auto state = pluginStateOf (*plugin);
        ASSERT_NE (state, nullptr);
        state->setAttribute ("cabIrValue", 2);
        state->setAttribute ("customIrWavData", assembleChunks (Container::wav, chunks).toBase64Encoding());
        state->setAttribute ("customIrSampleRate", 48000.0);

        const auto use = measure ([&] { restorePluginState (*plugin, *state); });
        EXPECT_LT (use.peakGrowthBytes, 300 * 1024 * 1024);

        const auto restored = pluginStateOf (*plugin);
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->getStringAttribute ("customIrWavData").isNotEmpty(), place == 2);
        EXPECT_GT (playClick (*plugin), 0.0f);
    }
}

