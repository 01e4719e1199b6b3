#include <gtest/gtest.h>

#include "EffectTestHelpers.h"
#include "KX_dsp_modules/clipper/ClipperProcessor.h"
#include "KX_dsp_modules/panner/PannerProcessor.h"
#include "effects/CompressorPreProcessor.h"
#include "effects/VibratoPostProcessor.h"
#include "effects/VibratoPreProcessor.h"

using namespace effects_test;

namespace
{
using Graph = juce::AudioProcessorGraph;
using IO = Graph::AudioGraphIOProcessor;

/** Stands where the amplifier sits between the two vibrato halves: a plain gain. */
struct GainStage : kx::PlainEffectProcessor
{
    const juce::String getName() const override { return "Gain"; }
    void prepareToPlay (double, int) override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.applyGain (2.0f); }
    using juce::AudioProcessor::processBlock;
};
} // namespace

TEST (EffectChain, MonoInputRunsThroughTheChainToAStereoOutputInOnePass)
{
    constexpr int blockSize = 256;

    kx::ClipperState clipperState;
    clipperState.enabled = false;

    TonewickGemel::CompressorState compressorState;
    compressorState.minKnobMix = 0.0f;  // dry only, so the vibrato is all that shapes the level
    compressorState.maxKnobMix = 0.0f;

    std::atomic<float> intensity { 10.0f }, speed { 10.0f }, ampGain { 5.5f }, vibratoOn { 1.0f };
    TonewickGemel::VibratoState vibratoState;
    vibratoState.intensity = &intensity;
    vibratoState.speed = &speed;
    vibratoState.ampGain = &ampGain;
    vibratoState.vibratoOn = &vibratoOn;

    auto panParameters = kx::PannerProcessor::getParameters();
    auto& pan = dynamic_cast<juce::AudioParameterFloat&> (*panParameters.front());

    Graph graph;
    graph.setPlayConfigDetails (1, 2, sampleRate, blockSize);
    const auto input = graph.addNode (std::make_unique<IO> (IO::audioInputNode));
    const auto output = graph.addNode (std::make_unique<IO> (IO::audioOutputNode));

    std::vector<Graph::Node::Ptr> chain {
        graph.addNode (std::make_unique<kx::ClipperProcessor> (clipperState)),
        graph.addNode (std::make_unique<TonewickGemel::CompressorPreProcessor> (compressorState)),
        graph.addNode (std::make_unique<TonewickGemel::VibratoPreProcessor> (vibratoState)),
        graph.addNode (std::make_unique<GainStage>()),
        graph.addNode (std::make_unique<TonewickGemel::VibratoPostProcessor> (vibratoState)),
    };
    const auto panner = graph.addNode (std::make_unique<kx::PannerProcessor> (pan));

    // Mono all the way to the panner, which fans out to both outputs.
    auto previous = input;
    for (auto& node : chain)
    {
        ASSERT_TRUE (graph.addConnection ({ { previous->nodeID, 0 }, { node->nodeID, 0 } }));
        previous = node;
    }
    ASSERT_TRUE (graph.addConnection ({ { previous->nodeID, 0 }, { panner->nodeID, 0 } }));
    ASSERT_TRUE (graph.addConnection ({ { panner->nodeID, 0 }, { output->nodeID, 0 } }));
    ASSERT_TRUE (graph.addConnection ({ { panner->nodeID, 1 }, { output->nodeID, 1 } }));

    graph.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    float lowest = 1.0f, highest = 0.0f;
    for (int b = 0; b < 40; ++b)
    {
        juce::AudioBuffer<float> in (1, blockSize);
        fillSine (in, 0.25f, 220.0, b * blockSize);
        buffer.clear();
        buffer.copyFrom (0, 0, in, 0, 0, blockSize);
        graph.processBlock (buffer, midi);

        if (b < 10)
            continue;  // the graph may settle its rendering sequence over the first blocks

        // Both vibrato halves act on this block with the curves computed for it, the amp's gain
        // between them; the panner at its centre gives each side -3 dB.
        const auto centre = std::pow (10.0f, -0.15f);
        for (int i = 0; i < blockSize; i += 17)
        {
            const auto expected = in.getSample (0, i) * vibratoState.preGainCurve[(size_t) i] * 2.0f
                                * vibratoState.postGainCurve[(size_t) i] * centre;
            ASSERT_NEAR (buffer.getSample (0, i), expected, 1.0e-5f) << "block " << b << ", sample " << i;
            ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));
        }

        for (size_t i = 0; i < (size_t) blockSize; ++i)
        {
            const auto total = vibratoState.preGainCurve[i] * vibratoState.postGainCurve[i];
            lowest = juce::jmin (lowest, total);
            highest = juce::jmax (highest, total);
        }
    }

    // Full intensity at 10 Hz over 0.4 s: the level dips deeply and comes back to unity.
    EXPECT_LT (lowest, 0.3f);
    EXPECT_FLOAT_EQ (highest, 1.0f);
}
