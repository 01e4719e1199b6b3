/*
 * Compares a cascade of filter sections with a row of JUCE filters built from the same
 * coefficients, sample by sample and without tolerance. Each case designs a set of stages,
 * converts it for the cascade, and sends the same noise through both in blocks of changing length.
 * State carries over from block to block on both sides, so an error at a block border shows in
 * later samples too. A second pass checks that a reset clears the state and keeps the sections.
 */
#include "dsp_utils/SectionCascade.h"
#include "KX_dsp_modules/resampler/CascadeSections.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <random>

namespace
{
using Stages = juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<float>>;

struct Case
{
    const char* name;
    Stages stages;
    // A second-order section takes two orders and an odd order adds a first-order one: order 5
    // gives 3 sections, order 18 gives 9.
    int numSections;
};
} // namespace

// The cascade must give JUCE's filters' output, bit for bit, however the blocks fall: the first
// and last samples of a block are where the lanes start and stop.
TEST (SectionCascade, GivesJuceFiltersOutputBitForBitInAnyBlocking)
{
    using Design = juce::dsp::FilterDesign<float>;
    Stages one;
    one.add (juce::dsp::IIR::Coefficients<float>::makeLowPass (48000.0, 1000.0));
    Stages firstOrderAmongOthers = Design::designIIRLowpassHighOrderButterworthMethod (5000.0f, 48000.0, 5);
    Stages nine = Design::designIIRLowpassHighOrderButterworthMethod (10000.0f, 96000.0, 18);

    const std::vector<Case> cases {
        { "one section", one, 1 },
        { "Butterworth, order 8", Design::designIIRLowpassHighOrderButterworthMethod (20000.0f, 96000.0, 8), 4 },
        { "order 5: a first-order section among them", firstOrderAmongOthers, 3 },
        { "elliptic band limit: two vectors", Design::designIIRLowpassHighOrderEllipticMethod (22050.0f, 96000.0, 4100.0f / 96000.0f, -0.01f, -90.0f), 5 },
        { "nine sections: one after another", nine, 9 },
    };
    // Lengths of 1, 2 and 3 are shorter than the cascades of four or more sections, so a block
    // ends before its first sample could have a lane in every section at once.
    const std::vector<int> blockLengths { 128, 1, 2, 3, 5, 7, 64, 512, 4, 8, 9 };

    // The fixed seed gives the same noise in each run, so a failing sample index can be found
    // again.
    std::mt19937 generator (11);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> input (4000);
    for (auto& x : input)
        x = distribution (generator);
    std::fill (input.begin() + 3000, input.end(), 0.0f); // a tail decaying into the state flush

    for (const auto& c : cases)
    {
        // Guards the case itself: a design with another number of stages would no longer exercise
        // what its name says.
        ASSERT_EQ (c.stages.size(), c.numSections) << c.name;
        dsputils::SectionCascade cascade;
        cascade.setSections (KorvaneDigital::toCascadeSections (c.stages));
        EXPECT_EQ (cascade.getNumSections(), c.stages.size());

        // The filters share the stages' coefficients but each has its own state.
        std::vector<juce::dsp::IIR::Filter<float>> filters;
        for (auto* stage : c.stages)
            filters.emplace_back (stage);

        auto expected = input, actual = input;
        size_t start = 0;
        for (size_t b = 0; start < input.size(); ++b)
        {
            // Cuts the last block to what is left. One round of the list is 743 samples, so after
            // five rounds and 210 more samples, 75 remain where 512 is asked for.
            const auto length = std::min ((size_t) blockLengths[b % blockLengths.size()], input.size() - start);
            // AudioBlock takes an array of channel pointers, so the shifted pointer needs a
            // variable of its own.
            float* channel = expected.data() + start;
            juce::dsp::AudioBlock<float> block (&channel, 1, length);
            // Each filter works through the whole block in place before the next one reads it,
            // which is the plain order the cascade has to reproduce.
            for (auto& filter : filters)
            {
                filter.process (juce::dsp::ProcessContextReplacing<float> (block));
                // The reference flushes tiny states at block ends, so both sides must be cut at
                // the same places for the decaying tail to agree bit for bit.
                filter.snapToZero();
            }
            cascade.process (actual.data() + start, (int) length);
            start += length;
        }

        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (actual[i], expected[i]) << c.name << ", sample " << i;

        // After a reset both start again from silence.
        cascade.reset();
        std::vector<float> again (input.begin(), input.begin() + 100);
        cascade.process (again.data(), (int) again.size());
        // New filters rather than reset ones, so the reference starts from zero state without
        // relying on a reset of its own.
        std::vector<juce::dsp::IIR::Filter<float>> fresh;
        for (auto* stage : c.stages)
            fresh.emplace_back (stage);
        std::vector<float> reference (input.begin(), input.begin() + 100);
        float* channel = reference.data();
        juce::dsp::AudioBlock<float> block (&channel, 1, reference.size());
        for (auto& filter : fresh)
            filter.process (juce::dsp::ProcessContextReplacing<float> (block));
        EXPECT_EQ (again, reference) << c.name;
    }
}
