/*
 * Checks which in-memory WAV images a cabinet configuration takes in and which cabinets a
 * processor then offers. Each test builds images, passes them to addIR in order and inspects the
 * resulting list; two go on to construct a CabProcessor from it. The images have to outlive the
 * config, because its entries point into their memory.
 */
#include "CabinetTestSupport.h"

#include <gtest/gtest.h>

using namespace cabinet_test;

TEST (CabConfig, AddsUpToThreeWavImagesWithTheirRatesAndIgnoresMore)
{
    const auto a = makeWavImage (makeResponse (100), 96000.0);
    const auto b = makeWavImage (makeResponse (100), 48000.0, 24);
    const auto c = makeWavImage (makeResponse (100), 44100.0, 16);
    const auto d = makeWavImage (makeResponse (100), 88200.0);

    CabConfig config;
    for (const auto* image : { &a, &b, &c, &d })
        config.addIR (static_cast<const char*> (image->getData()), (int) image->getSize());

    ASSERT_EQ (config.impulseResponses.size(), 3u);
    EXPECT_EQ (config.impulseResponses[0].sampleRate, 96000.0);
    EXPECT_EQ (config.impulseResponses[1].sampleRate, 48000.0);
    EXPECT_EQ (config.impulseResponses[2].sampleRate, 44100.0);
    EXPECT_EQ (config.impulseResponses[2].data, static_cast<const char*> (c.getData()));
    EXPECT_EQ (config.impulseResponses[2].size, (int) c.getSize());
}

TEST (CabConfig, DropsImagesThatAreNotWavWithoutLeavingAGap)
{
    const char notWav[] = "this is not a RIFF file at all";
    const auto b = makeWavImage (makeResponse (100), 48000.0);
    const auto c = makeWavImage (makeResponse (200), 48000.0);

    CabConfig config;
    // Three bad inputs go first: bytes without a WAV header, a null pointer with a size of 10, and
    // good data with a size of 0. The images b and c must still land in entries 0 and 1.
    config.addIR (notWav, (int) sizeof (notWav))
          .addIR (nullptr, 10)
          .addIR (static_cast<const char*> (b.getData()), 0)
          .addIR (static_cast<const char*> (b.getData()), (int) b.getSize())
          .addIR (static_cast<const char*> (c.getData()), (int) c.getSize());

    ASSERT_EQ (config.impulseResponses.size(), 2u);

    CabProcessor cab (config);
    EXPECT_TRUE (cab.hasImpulseResponse (CabProcessor::firstCabinet));
    EXPECT_TRUE (cab.hasImpulseResponse (CabProcessor::secondCabinet));
    EXPECT_FALSE (cab.hasImpulseResponse (CabProcessor::thirdCabinet));
    // The index counts from 0, and 200 frames tell c from b, which has 100.
    EXPECT_EQ (cab.getEmbeddedImpulseResponse (1)->frames.getNumFrames(), 200);
}

TEST (CabConfig, AWavImageWithoutSamplesLeavesItsCabinetEmpty)
{
    const auto empty = makeWavImage (juce::AudioBuffer<float> (1, 0), 48000.0);
    const auto full = makeWavImage (makeResponse (100), 48000.0);

    CabConfig config;
    config.addIR (static_cast<const char*> (empty.getData()), (int) empty.getSize())
          .addIR (static_cast<const char*> (full.getData()), (int) full.getSize());

    CabProcessor cab (config);
    // Unlike an image that is not WAV, one without samples keeps its place: the cabinet after it
    // stays second and does not move up to first.
    EXPECT_FALSE (cab.hasImpulseResponse (CabProcessor::firstCabinet));
    EXPECT_TRUE (cab.hasImpulseResponse (CabProcessor::secondCabinet));
    EXPECT_FALSE (cab.setSelectedImpulseResponse (CabProcessor::firstCabinet, false));
}
