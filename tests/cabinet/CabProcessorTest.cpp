/*
 * Drives the cabinet processor as a host would and compares its output with responses computed
 * separately. A fixture supplies three embedded cabinets; tests add a custom response where
 * needed, choose a cabinet by index, prepare, and send an impulse through, so that the output is
 * the active response times the gains. A choice made while running is built on a loader thread,
 * which is why tests keep processing blocks until the expected length shows up. The last test
 * makes choices on one thread while another replaces the custom response.
 */
#include "CabinetTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace cabinet_test;

namespace
{
constexpr double hostRate = 48000.0;
constexpr int blockSize = 128;
constexpr float defaultTrim = 1.7782794f; // +5 dB

/** Three compiled-in cabinets of distinct lengths at the host rate, as WAV images. */
struct CabinetFixture
{
    // The two flags say whether the module itself normalises the embedded and the custom
    // responses, in place of the convolution. They are set before a processor is built from the
    // config.
    explicit CabinetFixture (bool embeddedManual = false, bool customManual = false)
    {
        for (int i = 0; i < 3; ++i)
        {
            responses.push_back (makeResponse (lengths[i], 1, 300.0f, (juce::uint32) i + 1));
            // The config holds pointers into these blocks. When the vector grows, the blocks are
            // moved and their heap data stays where it is, so the earlier pointers remain valid. A
            // copy of the fixture would still point into the images of the first one.
            images.push_back (makeWavImage (responses.back(), hostRate));
            config.addIR (static_cast<const char*> (images.back().getData()), (int) images.back().getSize());
        }
        config.normaliseEmbeddedIRsManually = embeddedManual;
        config.normaliseCustomIRManually = customManual;
    }

    // No two lengths are equal, so a response length is enough to tell which cabinet an engine is
    // running.
    static constexpr int lengths[3] = { 1200, 700, 1500 };
    std::vector<juce::AudioBuffer<float>> responses;
    std::vector<juce::MemoryBlock> images;
    CabConfig config;
};

bool isBypassed (CabProcessor& cab) { return cab.getBypassParameter()->getValue() >= 0.5f; }

// Compares one output channel with channel 0 of the expected response times the gain, then
// requires silence for the rest. The output has to be at least as long as the expected response. A
// failed ASSERT leaves this helper, not the test that called it.
void expectMatches (const juce::AudioBuffer<float>& output, int channel, const juce::AudioBuffer<float>& expected,
                    float gain, const char* what)
{
    for (int n = 0; n < expected.getNumSamples(); ++n)
        ASSERT_NEAR (output.getSample (channel, n), expected.getSample (0, n) * gain, 2.0e-5f)
            << what << ", channel " << channel << ", sample " << n;
    for (int n = expected.getNumSamples(); n < output.getNumSamples(); ++n)
        ASSERT_NEAR (output.getSample (channel, n), 0.0f, 1.0e-5f) << what << ", channel " << channel << ", sample " << n;
}

// Takes the same route as a user's response: normalise first, then store the result. The
// normaliser works on a copy, so the caller's buffer can still serve as the reference for the
// expected output.
juce::Result setCustom (CabProcessor& cab, const juce::AudioBuffer<float>& response, double rate)
{
    auto copy = response;
    return cab.setCustomImpulseResponse (cab.normaliseInpulseResponse (copy, rate, cab.normalisesCustomIRManually(), false));
}
} // namespace

TEST (CabProcessor, CabinetIndicesSelectBypassOrAreRefusedKeepingThePreviousCabinet)
{
    struct Case { int previous; int index; bool accepted; bool bypassed; int selectedAfter; };
    const Case cases[] = {
        { 1, 0, true, false, 0 },
        { 0, 1, true, true, 1 },
        { 0, 3, true, false, 3 },
        { 0, 4, true, false, 4 },
        { 3, 2, false, false, 3 },  // no custom response yet: the previous cabinet keeps playing
        { 1, 2, false, true, 1 },   // ... and no cabinet stays no cabinet
        { 4, 5, false, false, 4 },
        { 3, 7, false, false, 3 },
        { 0, -1, false, false, 0 },
        { 1, 7, false, true, 1 },
    };

    CabinetFixture fixture;
    CabProcessor cab (fixture.config);
    cab.prepareToPlay (hostRate, blockSize);

    for (const auto& c : cases)
    {
        // The cases share one processor, so each first puts its own previous cabinet in place.
        // Passing true leaves no load pending, and a load seen further down can then only come
        // from the choice under test.
        ASSERT_TRUE (cab.setSelectedImpulseResponse (c.previous, true));
        const auto slotBefore = cab.getEngine (0).getSelectedSlot();

        EXPECT_EQ (cab.setSelectedImpulseResponse (c.index, false), c.accepted) << c.previous << " -> " << c.index;
        EXPECT_EQ (isBypassed (cab), c.bypassed) << c.previous << " -> " << c.index;
        EXPECT_EQ (cab.getSelectedIndex(), c.selectedAfter) << c.previous << " -> " << c.index;

        // Choosing no cabinet switches the bypass and leaves the engines' slot alone, just as a
        // refused index does. The response stays loaded and can be faded back in later.
        if (! c.accepted || c.index == CabProcessor::noCabinet)
        {
            EXPECT_EQ (cab.getEngine (0).getSelectedSlot(), slotBefore) << "the engines keep their response";
            EXPECT_FALSE (cab.getEngine (0).isLoadPending());
        }
    }
}

TEST (CabProcessor, RateCompensationFollowsTheHostRateUnlessTheModuleNormalised)
{
    struct Case { double rate; float factor; };
    // The factor is the square root of 96000 / rate: 96000 / 48000 = 2 gives 1.4142, 96000 /
    // 192000 = 0.5 gives 0.7071, and 96 kHz itself gives 1.
    const Case cases[] = { { 44100.0, 1.4754f }, { 48000.0, 1.4142f }, { 88200.0, 1.0433f },
                           { 96000.0, 1.0f }, { 176400.0, 0.7377f }, { 192000.0, 0.7071f } };

    CabinetFixture fixture;
    CabProcessor cab (fixture.config);
    for (const auto& c : cases)
    {
        cab.prepareToPlay (c.rate, blockSize);
        for (const int index : { 0, 3, 4 })
        {
            cab.setSelectedImpulseResponse (index, false);
            EXPECT_NEAR (cab.getSampleRateCompensation(), c.factor, 1.0e-4f) << c.rate << " Hz, cabinet " << index;
        }
    }

    struct ManualCase { bool embeddedManual, customManual; int index; float factor; };
    // Index 2, the custom response, follows only the custom flag, while the embedded indices 0 and
    // 4 follow only the embedded one. Index 1, no cabinet, and the unknown index 9 are compensated
    // even with both flags set.
    const ManualCase manualCases[] = {
        { false, false, 2, 1.4142f }, { false, true, 2, 1.0f }, { false, true, 0, 1.4142f },
        { true, false, 0, 1.0f }, { true, false, 4, 1.0f }, { true, false, 2, 1.4142f },
        { true, true, 1, 1.4142f }, { true, true, 9, 1.4142f },
    };
    for (const auto& c : manualCases)
        EXPECT_NEAR (CabProcessor::compensationFor (c.index, 48000.0, c.embeddedManual, c.customManual), c.factor, 1.0e-4f)
            << "embedded manual " << c.embeddedManual << ", custom manual " << c.customManual << ", index " << c.index;
    // A rate of 0 yields a neutral factor of 1 instead of a division by zero.
    EXPECT_EQ (CabProcessor::compensationFor (0, 0.0, false, false), 1.0f);
}

TEST (CabProcessor, OutputTrimLivesInTheModuleTree)
{
    CabinetFixture fixture;
    CabProcessor cab (fixture.config);
    EXPECT_NEAR (cab.getTrimGain(), defaultTrim, 1.0e-5f);
    EXPECT_EQ ((float) cab.getModuleTree().getProperty (CabProcessor::convolutionOutId), 5.0f);

    struct Case { float dB; float gain; };
    // -100 dB is the floor at which the gain becomes exactly 0, and -120 dB falls below it. Just
    // above it, -99.9 dB still gives 10^(-99.9 / 20) = 1.0116e-5.
    for (const auto& c : { Case { -100.0f, 0.0f }, Case { -120.0f, 0.0f }, Case { -99.9f, 1.0116e-5f },
                           Case { 0.0f, 1.0f }, Case { 12.0f, 3.98107f } })
    {
        cab.setTrimDB (c.dB);
        // The tolerance is relative, 0.1 % of the gain, plus a tiny constant that leaves some room
        // where the expected gain is 0.
        EXPECT_NEAR (cab.getTrimGain(), c.gain, c.gain * 1.0e-3f + 1.0e-9f) << c.dB << " dB";
        EXPECT_EQ ((float) cab.getModuleTree().getProperty (CabProcessor::convolutionOutId), c.dB);
    }

    // Writing the tree, or restoring a saved state, sets the trim too.
    cab.getModuleTree().setProperty (CabProcessor::convolutionOutId, -6.0, nullptr);
    EXPECT_NEAR (cab.getTrimGain(), 0.501187f, 1.0e-5f);

    juce::MemoryBlock saved;
    cab.getStateInformation (saved);
    // A new processor starts at +5 dB, so finding the gain for -6 dB here shows that it came from
    // the saved state.
    CabProcessor restored (fixture.config);
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_NEAR (restored.getTrimGain(), 0.501187f, 1.0e-5f);
}

TEST (CabProcessor, AnImpulseReproducesTheNormalisedResponseOnEveryConvolvedChannel)
{
    CabinetFixture fixture;
    CabProcessor cab (fixture.config);
    cab.setSelectedImpulseResponse (CabProcessor::firstCabinet, true);
    cab.prepareToPlay (hostRate, blockSize);

    // Output trim times rate compensation at 48 kHz: 1.7783 * 1.4142 = 2.515.
    const auto factor = defaultTrim * 1.4142135f;
    const auto first = normalisedLikeTheConvolution (fixture.responses[0]);

    // 1600 samples outlast the longest cabinet, 1500, so expectMatches also sees silence after the
    // end of the response.
    const auto stereo = impulseResponseOf (cab, 2, 1600);
    expectMatches (stereo, 0, first, factor, "stereo, first cabinet");
    expectMatches (stereo, 1, first, factor, "stereo, first cabinet");

    // A mono block uses the left engine only; a third channel is only scaled.
    cab.reset();
    expectMatches (impulseResponseOf (cab, 1, 1600), 0, first, factor, "mono");

    // Clears what the previous run left in the engines, so that the next impulse starts from
    // silence.
    cab.reset();
    const auto three = impulseResponseOf (cab, 3, 1600);
    expectMatches (three, 1, first, factor, "three channels");
    // The unconvolved channel returns the impulse itself: the factor at sample 0 and nothing after
    // it.
    EXPECT_NEAR (three.getSample (2, 0), factor, 1.0e-5f);
    EXPECT_NEAR (three.getMagnitude (2, 1, 1599), 0.0f, 1.0e-9f);

    // A deferred choice takes over once the loader has built it.
    ASSERT_TRUE (cab.setSelectedImpulseResponse (CabProcessor::thirdCabinet, false));
    ASSERT_TRUE (waitForResponseLength (cab, CabinetFixture::lengths[2]));
    const auto third = impulseResponseOf (cab, 2, 1600);
    expectMatches (third, 0, normalisedLikeTheConvolution (fixture.responses[2]), factor, "third cabinet");
}

TEST (CabProcessor, ATwoChannelCustomResponseConvolvesBothChannelsWithItsFirst)
{
    CabinetFixture fixture;
    CabProcessor cab (fixture.config);
    cab.setSelectedImpulseResponse (CabProcessor::firstCabinet, true);
    cab.prepareToPlay (hostRate, blockSize);

    // The two channels get different random signs. An engine that convolved the right side with
    // the second channel would therefore fail the comparison with the first.
    const auto custom = makeResponse (900, 2, 200.0f, 7);
    ASSERT_TRUE (setCustom (cab, custom, hostRate).wasOk());
    ASSERT_TRUE (cab.setSelectedImpulseResponse (CabProcessor::customCabinet, false));
    ASSERT_TRUE (waitForResponseLength (cab, 900));

    const auto output = impulseResponseOf (cab, 2, 1000);
    const auto expected = normalisedLikeTheConvolution (custom);
    expectMatches (output, 0, expected, defaultTrim * 1.4142135f, "custom");
    expectMatches (output, 1, expected, defaultTrim * 1.4142135f, "custom");
}

TEST (CabProcessor, ManuallyNormalisedResponsesAreNeitherTrimmedNorNormalisedAgain)
{
    CabinetFixture fixture (false, true);
    CabProcessor cab (fixture.config);
    cab.setSelectedImpulseResponse (CabProcessor::firstCabinet, true);
    cab.prepareToPlay (hostRate, blockSize);

    // Leading silence would be cut by the convolution's trimming: the module's trim cuts it here.
    auto custom = makeResponse (800, 1, 200.0f, 9);
    // Appends 50 zero samples, so 850 go in and the 800 expected below show that the module cut
    // the silence.
    custom.setSize (1, 850, true, true);
    ASSERT_TRUE (setCustom (cab, custom, hostRate).wasOk());
    const auto stored = cab.getCustomImpulseResponse();
    ASSERT_EQ (stored->frames.getNumFrames(), 800);

    ASSERT_TRUE (cab.setSelectedImpulseResponse (CabProcessor::customCabinet, false));
    EXPECT_EQ (cab.getSampleRateCompensation(), 1.0f);
    ASSERT_TRUE (waitForResponseLength (cab, 800));

    // The reference is the stored response as it is, without another normalisation. With a
    // compensation of 1, only the output trim remains as gain.
    juce::AudioBuffer<float> expected (1, 800);
    expected.copyFrom (0, 0, stored->frames.getChannel (0), 800);
    expectMatches (impulseResponseOf (cab, 2, 900), 0, expected, defaultTrim, "manually normalised custom");
}

TEST (CabProcessor, RefusesAnEmptyOrRatelessCustomResponseAndKeepsThePreviousOne)
{
    CabinetFixture fixture;
    CabProcessor cab (fixture.config);
    // Stores a good response first, so that the three refused calls below have something they
    // could wrongly replace.
    ASSERT_TRUE (setCustom (cab, makeResponse (300), hostRate).wasOk());

    juce::AudioBuffer<float> empty (1, 0);
    EXPECT_TRUE (setCustom (cab, empty, hostRate).failed());
    EXPECT_TRUE (setCustom (cab, makeResponse (300), 0.0).failed());
    EXPECT_TRUE (cab.setCustomImpulseResponse ({}).failed());

    ASSERT_NE (cab.getCustomImpulseResponse(), nullptr);
    EXPECT_EQ (cab.getCustomImpulseResponse()->frames.getNumFrames(), 300);
    EXPECT_EQ (cab.getCustomImpulseResponse()->sampleRate, hostRate);
}

TEST (CabProcessor, ComingBackFromNoCabinetKeepsTheTailBuiltUpDuringTheFade)
{
    CabinetFixture fixture;
    CabProcessor cab (fixture.config);

    // A response longer than the 50 ms fade, so its tail outlasts the fade.
    const auto longResponse = makeResponse (6000, 1, 2000.0f, 5);
    ASSERT_TRUE (setCustom (cab, longResponse, hostRate).wasOk());
    ASSERT_TRUE (cab.setSelectedImpulseResponse (CabProcessor::customCabinet, true));
    cab.prepareToPlay (hostRate, blockSize);

    // No cabinet: fade out to dry.
    ASSERT_TRUE (cab.setSelectedImpulseResponse (CabProcessor::noCabinet, false));
    // The fade takes 0.05 * 48000 = 2400 samples, so 4096 are enough to finish it. Whatever this
    // impulse could leave behind ends 6000 - 4096 = 1904 samples into the next run, before the
    // comparison below begins.
    impulseResponseOf (cab, 1, 4096);
    ASSERT_TRUE (isBypassed (cab));

    // The same cabinet again fades in from the next block; an impulse at its start rings on
    // past the end of the fade.
    ASSERT_TRUE (cab.setSelectedImpulseResponse (CabProcessor::customCabinet, false));
    const auto output = impulseResponseOf (cab, 1, 6400);
    const auto expected = normalisedLikeTheConvolution (longResponse);
    const auto factor = defaultTrim * 1.4142135f;
    const int fadeEnd = (int) (hostRate * 0.05);

    // Starts one block after the fade, at 2400 + 128 = 2528. From there the output must be the
    // full tail of an impulse that arrived when the fade had barely begun, so the engine has to
    // receive its input at full level during the fade. The step of 37 lands on changing positions
    // within the blocks.
    for (int n = fadeEnd + blockSize; n < 6000; n += 37)
        ASSERT_NEAR (output.getSample (0, n), expected.getSample (0, n) * factor, 2.0e-5f) << "sample " << n;
}

TEST (CabProcessor, ChoicesFromTheAudioThreadAndNewCustomResponsesFromTheMessageThreadCanOverlap)
{
    CabinetFixture fixture;
    CabProcessor cab (fixture.config);
    ASSERT_TRUE (setCustom (cab, makeResponse (500), hostRate).wasOk());
    cab.setSelectedImpulseResponse (CabProcessor::firstCabinet, true);
    cab.prepareToPlay (hostRate, blockSize);

    std::atomic<bool> running { true };
    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (11);
        for (int i = 0; running.load(); ++i)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int n = 0; n < blockSize; ++n)
                    block.setSample (channel, n, random.nextFloat() - 0.5f);
            // Every third block picks one of the indices 0 to 4, which include no cabinet and the
            // custom response, so choices keep colliding with the replacements made by the other
            // thread.
            if (i % 3 == 0)
                cab.setSelectedImpulseResponse (random.nextInt (5), false);
            cab.processBlock (block, midi);
        }
    });

    // Meanwhile the message thread replaces the user's response and restages what was used.
    for (int i = 0; i < 60; ++i)
    {
        // The length grows by 37 each round, from 400 to 400 + 37 * 59 = 2583, so the final
        // response can be recognised by its length alone.
        ASSERT_TRUE (setCustom (cab, makeResponse (400 + 37 * i, 1, 200.0f, (juce::uint32) i), hostRate).wasOk());
        cab.setSelectedImpulseResponse (CabProcessor::customCabinet, false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    running.store (false);
    // From here on a single thread uses the processor, and the choices below cannot be overruled
    // by a random one.
    audioThread.join();

    // Everything still works: the last custom response plays once chosen.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    // Goes to another cabinet first, so that the custom response has to be loaded afresh and is
    // not simply found running. Dispatching messages in between lets used copies be restaged.
    ASSERT_TRUE (cab.setSelectedImpulseResponse (CabProcessor::secondCabinet, false));
    ASSERT_TRUE (waitForResponseLength (cab, CabinetFixture::lengths[1]));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    ASSERT_TRUE (cab.setSelectedImpulseResponse (CabProcessor::customCabinet, false));
    ASSERT_TRUE (waitForResponseLength (cab, 400 + 37 * 59));
}
