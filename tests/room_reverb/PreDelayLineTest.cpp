#include "KX_dsp_modules/room_reverb/PreDelayLine.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

// The room's pre-delay replaced JUCE's third-order Lagrange delay line, pushed and popped per
// sample; the sound must not change: same samples, block for block, at any delay the room uses.
// (Within two samples of its largest delay, JUCE's ring reads the newest sample in place of the
// oldest; the room keeps eight samples clear of that.)
TEST (PreDelayLine, GivesJuceLagrangeDelayLinesSamples)
{
    constexpr int maximumDelay = 2408, maximumBlock = 160;
    const struct
    {
        const char* name;
        std::vector<float> delays; // one per block; blocks alternate between lengths
    } cases[] = {
        { "no delay", { 0.0f } },
        { "under one sample", { 0.3f, 0.999f } },
        { "whole samples", { 1.0f, 2.0f, 480.0f } },
        { "fractions", { 1.5f, 7.25f, 1234.567f } },
        { "the largest the room asks for", { (float) maximumDelay - 8.0f, 2405.5f } },
        { "changing every block", { 3.0f, 100.5f, 0.0f, 2405.9f, 12.125f, 5.0f } },
    };

    for (const auto& c : cases)
    {
        kx::PreDelayLine line;
        line.prepare (maximumDelay, maximumBlock);
        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> reference;
        reference.setMaximumDelayInSamples (maximumDelay);
        reference.prepare ({ 48000.0, (juce::uint32) maximumBlock, 1 });

        int t = 0;
        for (int block = 0; block < 60; ++block)
        {
            const auto delay = c.delays[(size_t) block % c.delays.size()];
            const auto length = block % 3 == 0 ? maximumBlock : 37 + block;
            std::vector<float> samples ((size_t) length);
            for (auto& s : samples)
                s = std::sin (0.013f * (float) t) + 0.25f * std::sin (1.7f * (float) t++);

            auto expected = samples;
            reference.setDelay (delay);
            for (auto& s : expected)
            {
                reference.pushSample (0, s);
                s = reference.popSample (0);
            }

            line.process (samples.data(), length, delay);
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (samples[(size_t) i], expected[(size_t) i]) << c.name << ", block " << block << ", sample " << i;
        }

        // Out of range: clamped, finite.
        std::vector<float> probe (maximumBlock, 1.0f);
        for (float outOfRange : { -3.0f, 1.0e6f })
        {
            line.process (probe.data(), maximumBlock, outOfRange);
            for (float v : probe)
                ASSERT_TRUE (std::isfinite (v)) << c.name;
        }

        // Reset: silence behind the next block, as for a fresh line.
        line.reset();
        std::vector<float> impulse (maximumBlock, 0.0f);
        impulse[0] = 1.0f;
        line.process (impulse.data(), maximumBlock, 5.0f);
        for (int i = 0; i < maximumBlock; ++i)
            ASSERT_EQ (impulse[(size_t) i], i == 5 ? 1.0f : 0.0f) << c.name << ", after reset, sample " << i;
    }
}
