/*
 * Runs the complete pedal processor in a test rig and compares its output with references: a
 * second rig, a dry path rebuilt from filters, or recorded hashes. Tests set rig.state and
 * rig.gate, call prepare, and then process blocks in place; without prepare a block comes back
 * unchanged. The test signal is addressed by sample position, so two rigs can be fed the same
 * audio and compared bit for bit. Several tests add a level or difference check, so that two
 * silent or untouched outputs cannot pass as equal.
 */
#include <gtest/gtest.h>

#include "PedalTestHelpers.h"

#include "neural_net/cpu/KernelSelection.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

using namespace pedal_test;

namespace
{
// render() changes settings between blocks, so this size also fixes the sample at which a switch
// or trim takes effect: block 3 starts at sample 768.
constexpr int blockSize = 256;

/** Runs numBlocks blocks of the test signal through the rig and returns the whole output;
    beforeBlock (if given) changes settings before a block. */
juce::AudioBuffer<float> render (PedalRig& rig, double rate, int channels, int numBlocks,
                                 const std::function<void (int)>& beforeBlock = {})
{
    juce::AudioBuffer<float> output (channels, numBlocks * blockSize), block (channels, blockSize);
    for (int b = 0; b < numBlocks; ++b)
    {
        if (beforeBlock)
            beforeBlock (b);
        fillGuitar (block, rate, (juce::int64) b * blockSize);
        rig.process (block);
        for (int ch = 0; ch < channels; ++ch)
            output.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }
    return output;
}

/** The input render() feeds, block by block. */
juce::AudioBuffer<float> input (double rate, int channels, int numSamples)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int start = 0; start < numSamples; start += blockSize)
    {
        // This buffer refers to the large one's memory, so filling it writes straight into the
        // result. The jmin shortens the last piece: 600 samples are filled as 256, 256 and 88.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, start, juce::jmin (blockSize, numSamples - start));
        fillGuitar (block, rate, start);
    }
    return buffer;
}

/** The pedal's dry path written out: the edition's subsonic high-pass and voicing. */
struct DryPathReference
{
    DryPathReference (double rate, bool withVoicing)
    {
        subsonic.coefficients = juce::dsp::IIR::Coefficients<float>::makeFirstOrderHighPass (rate, 24.0f);
        // The 65536 samples allowed here cover the longest run handed to process() in one call, 20
        // blocks of 256 or 5120 samples.
        subsonic.prepare ({ rate, 1 << 16, 1 });

        voicing.prepare ({ rate, 1 << 16, 1 });
        if (withVoicing)
        {
            const auto bands = TonewickGemel::GemelOdPedalConfig().getVoicingBands();
            voicing.setFilterState<0> (bands[0].type, bands[0].frequencyHz, bands[0].q, bands[0].gainDb);
            voicing.setFilterState<1> (bands[1].type, bands[1].frequencyHz, bands[1].q, bands[1].gainDb);
            voicing.setFilterState<2> (bands[2].type, bands[2].frequencyHz, bands[2].q, bands[2].gainDb);
            voicing.setFilterState<3> (bands[3].type, bands[3].frequencyHz, bands[3].q, bands[3].gainDb);
            voicing.setFilterState<4> (bands[4].type, bands[4].frequencyHz, bands[4].q, bands[4].gainDb);
        }
        voicing.reset();
    }

    void process (float* samples, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = subsonic.processSample (samples[i]);
        float* channels[] { samples };
        juce::dsp::AudioBlock<float> block (channels, 1, (size_t) numSamples);
        voicing.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    // Both filters carry memory from one sample to the next, so an instance serves a single
    // channel. The tests build a new one inside their channel loops.
    juce::dsp::IIR::Filter<float> subsonic;
    kx::MultibandEQ<5> voicing;
};

std::unique_ptr<TestPedalConfig> configWithUnreadableDefaultModel (bool voicingAlwaysOn)
{
    auto config = std::make_unique<TestPedalConfig>();
    // This is well-formed JSON with an empty weight list, so the text parses and the load fails on
    // the contents.
    config->defaultModel = std::make_shared<std::string> ("{\"state_dict\": {\"rec.weight_ih_l0\": []}}");
    config->modelForRate = [] (double) { return kx::PedalModelJson {}; };
    config->voicingAlwaysOn = voicingAlwaysOn;
    return config;
}
} // namespace

TEST (OdPedalProcessor, HostRateChoosesTheModelAndTheRecurrentDelay)
{
    struct Case { double hostRate; bool atHostRate; double modelRate, processingRate; int delay; };
    // The delay is the processing rate over the model's rate, rounded and held at 1 or more:
    // 384000 / 96000 gives 4, 176400 / 88200 gives 2, and 32000 / 96000 is a third, which would
    // round to 0 but is raised to 1.
    const Case cases[] {
        { 44100.0, true, 44100.0, 44100.0, 1 },
        { 48000.0, true, 48000.0, 48000.0, 1 },
        { 88200.0, true, 88200.0, 88200.0, 1 },
        { 96000.0, true, 96000.0, 96000.0, 1 },
        { 176400.0, true, 88200.0, 176400.0, 2 },
        { 192000.0, true, 96000.0, 192000.0, 2 },
        { 384000.0, true, 96000.0, 384000.0, 4 },
        { 32000.0, true, 96000.0, 32000.0, 1 },
        { 144000.0, true, 96000.0, 144000.0, 2 }, // a ratio of 1.5 rounds up
        // Behind the resampler the network runs at its model's own rate.
        { 48000.0, false, 48000.0, 48000.0, 1 },
        { 192000.0, false, 96000.0, 96000.0, 1 },
        { 32000.0, false, 96000.0, 96000.0, 1 },
    };

    for (const auto& c : cases)
    {
        PedalRig rig;
        rig.pedal.useHostSampleRate = c.atHostRate;
        rig.state.on = true;
        rig.prepare (c.hostRate, blockSize);

        EXPECT_EQ (rig.pedal.getModelSampleRate(), c.modelRate) << c.hostRate;
        EXPECT_EQ (rig.pedal.getProcessingRate(), c.processingRate) << c.hostRate;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& model = rig.pedal.getChannelModel (ch);
            EXPECT_TRUE (model.loaded) << c.hostRate;
            EXPECT_EQ (model.getDelay(), c.delay) << c.hostRate;
            EXPECT_EQ (model.sampleRate, c.processingRate) << c.hostRate;
        }

        const auto output = render (rig, c.hostRate, 2, 8);
        // Blocks 0 to 3 are left out so that the start of the signal does not weigh on the level.
        // The limits are wide: they tell sound from silence and from a runaway network, nothing
        // finer.
        const auto level = output.getRMSLevel (0, 4 * blockSize, 4 * blockSize);
        EXPECT_GT (level, 0.01f) << c.hostRate;
        EXPECT_LT (level, 2.0f) << c.hostRate;
    }
}

TEST (OdPedalProcessor, PreparationLeavesNoTraceOfEarlierPreparationsOrAudio)
{
    struct Case { std::vector<double> earlierRates; double rate; };
    const Case cases[] {
        { {}, 48000.0 },                  // two fresh instances sound the same
        { { 44100.0 }, 96000.0 },         // the default model again, not the 44.1 kHz one
        { { 192000.0, 44100.0 }, 48000.0 },
        { { 48000.0 }, 192000.0 },
    };

    for (const auto& c : cases)
    {
        PedalRig reused, fresh;
        reused.state.on = fresh.state.on = true;

        for (const auto rate : c.earlierRates)
        {
            reused.prepare (rate, blockSize);
            // The audio matters as much as the other rate: it fills the filters and the network
            // with memory that the next prepare() must clear.
            render (reused, rate, 2, 6);
        }
        reused.prepare (c.rate, blockSize);
        fresh.prepare (c.rate, blockSize);

        EXPECT_EQ (reused.pedal.getModelSampleRate(), fresh.pedal.getModelSampleRate());
        EXPECT_TRUE (bitIdentical (render (reused, c.rate, 2, 12), render (fresh, c.rate, 2, 12))) << c.rate;
    }
}

TEST (OdPedalProcessor, SwitchingCrossFadesLinearlyOver30Milliseconds)
{
    constexpr double rate = 48000.0;
    constexpr int switchBlock = 3, numBlocks = 12;
    // 0.03 * 48000 is 1440 samples, or 5.625 blocks. The fade starts at sample 768 and is over by
    // 2208, which leaves 864 of the 3072 samples to check the settled output.
    const auto fadeSamples = (int) std::floor (0.03 * rate);

    for (const bool switchOn : { true, false })
    {
        PedalRig dry, wet, switching;
        wet.state.on = true;
        switching.state.on = ! switchOn;
        for (auto* rig : { &dry, &wet, &switching })
            rig->prepare (rate, blockSize);

        const auto dryOut = render (dry, rate, 2, numBlocks);
        const auto wetOut = render (wet, rate, 2, numBlocks);
        const auto out = render (switching, rate, 2, numBlocks, [&] (int b) { if (b == switchBlock) switching.state.on = switchOn; });

        // If the two paths sounded alike, any fade between them would pass.
        ASSERT_GT (maxDifference (dryOut, wetOut, 0), 0.05f);

        // The reference rigs have had their path selected since the first sample. The path faded
        // in must therefore sound as if it had been running before the switch, not as if it were
        // starting fresh.
        const auto& from = switchOn ? dryOut : wetOut;
        const auto& to = switchOn ? wetOut : dryOut;
        const auto start = switchBlock * blockSize;
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < start; ++i)
                ASSERT_EQ (out.getSample (ch, i), from.getSample (ch, i)) << i;

            for (int i = start; i < out.getNumSamples(); ++i)
            {
                // The first sample after the switch already moves, with w = 1/1440; w is 0.5 at
                // sample 1487 and reaches 1 at 2207.
                const auto w = juce::jmin (1.0f, (float) (i - start + 1) / (float) fadeSamples);
                const auto expected = w * to.getSample (ch, i) + (1.0f - w) * from.getSample (ch, i);
                ASSERT_NEAR (out.getSample (ch, i), expected, 2.0e-5f) << (switchOn ? "on " : "off ") << i;
            }

            for (int i = start + fadeSamples; i < out.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (ch, i), to.getSample (ch, i)) << i;
        }
    }
}

TEST (OdPedalProcessor, PedalOffIsTheSubsonicFilterAndTheVoicing)
{
    constexpr double rate = 48000.0;
    PedalRig rig;
    rig.prepare (rate, blockSize);

    const auto out = render (rig, rate, 2, 20);
    // The reference filters 5120 samples in one go while the pedal gets them as 20 blocks, so a
    // match also shows that the pedal's filters keep their memory over block edges.
    auto expected = input (rate, 2, out.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
    {
        DryPathReference reference (rate, true);
        reference.process (expected.getWritePointer (ch), expected.getNumSamples());
        EXPECT_LT (maxDifference (out, expected, ch), 1.0e-6f) << ch;
    }
}

TEST (OdPedalProcessor, UnreadableModelLeavesTheTrimmedFilteredSignal)
{
    constexpr double rate = 48000.0;
    for (const bool voicingAlwaysOn : { false, true })
    {
        PedalRig rig (true, configWithUnreadableDefaultModel (voicingAlwaysOn));
        rig.state.on = true;
        rig.state.inputDb = -6.0f;
        rig.state.outputDb = 2.0f;
        rig.prepare (rate, blockSize);
        EXPECT_FALSE (rig.pedal.getChannelModel (0).loaded);

        const auto out = render (rig, rate, 2, 8);
        auto expected = input (rate, 2, out.getNumSamples());
        // Without the network the path is linear, so both trims can be applied at the end as one
        // factor: -6 dB and 2 dB make -4 dB, about 0.63.
        const auto trims = kx::decibelGain (-6.0f) * kx::decibelGain (2.0f);
        for (int ch = 0; ch < 2; ++ch)
        {
            DryPathReference reference (rate, voicingAlwaysOn);
            reference.process (expected.getWritePointer (ch), expected.getNumSamples());
            juce::FloatVectorOperations::multiply (expected.getWritePointer (ch), trims, expected.getNumSamples());
            EXPECT_LT (maxDifference (out, expected, ch), 1.0e-6f) << voicingAlwaysOn;
        }
    }
}

TEST (OdPedalProcessor, AMissingModelForTheRateFallsBackToTheDefault)
{
    const std::string model48 = resourceText (BinaryData::Brightdrive_Pedal_v3_Gain02_EQv2_48_json,
                                              BinaryData::Brightdrive_Pedal_v3_Gain02_EQv2_48_jsonSize);
    struct Case { const char* what; kx::PedalModelJson entry; double modelRate; };
    // The first three entries each lack one of data, size and training rate, and one gap is enough
    // to drop the entry. The null entry has a size so that the pointer is its only gap.
    const Case cases[] {
        { "null data", { nullptr, 16000, 48000.0 }, 96000.0 },
        { "no size", { model48.data(), 0, 48000.0 }, 96000.0 },
        { "no training rate", { model48.data(), (int) model48.size(), 0.0 }, 96000.0 },
        { "complete", { model48.data(), (int) model48.size(), 48000.0 }, 48000.0 },
    };

    for (const auto& c : cases)
    {
        auto config = std::make_unique<TestPedalConfig>();
        // The lambda copies the entry but not the JSON text behind its pointer; model48 outlives
        // the rigs because it is declared before the loop.
        config->modelForRate = [entry = c.entry] (double) { return entry; };
        PedalRig rig (true, std::move (config));
        rig.prepare (48000.0, blockSize);

        EXPECT_EQ (rig.pedal.getModelSampleRate(), c.modelRate) << c.what;
        EXPECT_TRUE (rig.pedal.getChannelModel (0).loaded) << c.what;
    }
}

TEST (OdPedalProcessor, SilenceDetectorSkipsBlocksAndItsGainsScaleTheOutput)
{
    constexpr double rate = 48000.0;
    PedalRig gated, reference;
    gated.state.on = reference.state.on = true;
    gated.prepare (rate, blockSize);
    reference.prepare (rate, blockSize);

    auto block = input (rate, 2, blockSize);
    const auto original = block;

    // A skipped block passes untouched and leaves the pedal's state alone.
    gated.gate.skipFlag = true;
    // The reference rig is not given this block. The cases below still expect both rigs to agree,
    // so a skipped block that moved a filter or the network would show up there.
    gated.process (block);
    EXPECT_TRUE (bitIdentical (block, original));
    gated.gate.skipFlag = false;

    struct Case { const char* what; bool pending; int numGains; };
    // Gains fall as 1 - i / 256. With 128 of them the last is 129 / 256, about 0.504, and it
    // applies to samples 127 to 255. The third case fills the buffer too but expects a gain of 1.
    const Case cases[] {
        { "pending", true, blockSize },
        { "shorter than the block: last gain held", true, blockSize / 2 },
        { "not pending: ignored", false, blockSize },
    };

    for (const auto& c : cases)
    {
        gated.gate.gainIsMoving = c.pending;
        gated.gate.gainBuffer.resize ((size_t) c.numGains);
        for (int i = 0; i < c.numGains; ++i)
            gated.gate.gainBuffer[(size_t) i] = 1.0f - (float) i / (float) blockSize;

        // Both rigs process a block in each case, even where the gains are ignored, so their
        // memories stay level from one case to the next.
        auto gatedBlock = original, referenceBlock = original;
        gated.process (gatedBlock);
        reference.process (referenceBlock);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto gain = c.pending ? gated.gate.gainBuffer[(size_t) juce::jmin (i, c.numGains - 1)] : 1.0f;
                ASSERT_FLOAT_EQ (gatedBlock.getSample (ch, i), referenceBlock.getSample (ch, i) * gain) << c.what << " " << i;
            }
    }
}

TEST (OdPedalProcessor, MonoBlocksRunChannelZeroAndFurtherChannelsAreLeftAlone)
{
    constexpr double rate = 48000.0;
    PedalRig mono, stereo, threeChannels;
    for (auto* rig : { &mono, &stereo, &threeChannels })
    {
        rig->state.on = true;
        rig->prepare (rate, blockSize);
    }

    const auto monoOut = render (mono, rate, 1, 6);
    const auto stereoOut = render (stereo, rate, 2, 6);
    const auto threeOut = render (threeChannels, rate, 3, 6);
    const auto threeIn = input (rate, 3, threeOut.getNumSamples());

    // A channel's output must not depend on how many channels come with it: mono equals stereo on
    // channel 0, and channel 1 is the same with or without a third channel.
    for (int i = 0; i < monoOut.getNumSamples(); ++i)
    {
        ASSERT_EQ (monoOut.getSample (0, i), stereoOut.getSample (0, i)) << i;
        ASSERT_EQ (threeOut.getSample (1, i), stereoOut.getSample (1, i)) << i;
        ASSERT_EQ (threeOut.getSample (2, i), threeIn.getSample (2, i)) << i;
    }
    EXPECT_GT (maxDifference (stereoOut, threeIn, 1), 0.01f);
}

TEST (OdPedalProcessor, BlocksLongerThanPreparedSoundAsTheirPieces)
{
    constexpr double rate = 48000.0;
    // 401 samples do not divide evenly: the pieces are 128, 128, 128 and 17, so a short remainder
    // is covered as well.
    constexpr int prepared = 128, longBlock = 3 * prepared + 17;

    for (const bool atHostRate : { true, false })
    {
        PedalRig whole (atHostRate), pieces (atHostRate);
        whole.state.on = pieces.state.on = true;
        whole.prepare (rate, prepared);
        pieces.prepare (rate, prepared);

        for (int b = 0; b < 4; ++b)
        {
            juce::AudioBuffer<float> a (2, longBlock);
            fillGuitar (a, rate, (juce::int64) b * longBlock);
            auto expected = a;
            whole.process (a);

            for (int start = 0; start < longBlock; start += prepared)
            {
                const auto length = juce::jmin (prepared, longBlock - start);
                juce::AudioBuffer<float> piece (expected.getArrayOfWritePointers(), 2, start, length);
                pieces.process (piece);
            }

            EXPECT_TRUE (bitIdentical (a, expected)) << atHostRate << " block " << b;
            EXPECT_GT (a.getRMSLevel (0, 0, longBlock), 0.01f);
        }
    }
}

TEST (OdPedalProcessor, UnpreparedOrEmptyBlocksAreLeftAlone)
{
    PedalRig rig;
    rig.state.on = true;

    auto block = input (48000.0, 2, blockSize);
    const auto original = block;
    rig.process (block);
    EXPECT_TRUE (bitIdentical (block, original));

    rig.prepare (48000.0, blockSize);
    juce::AudioBuffer<float> noSamples (2, 0), noChannels (0, blockSize);
    // Nothing is compared here because there are no samples; the test passes if both calls return.
    rig.process (noSamples);
    rig.process (noChannels);
}

TEST (OdPedalProcessor, SilencedOrCorruptTrimsKeepTheOutputFiniteAndBounded)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case { float inputDb, outputDb, maxPeak; };
    // A NaN output trim must give exact zeros, while a bad input trim may leave the network's
    // residue. 1.0e30 dB is finite, but turned into a gain it would overflow a float, so the last
    // case holds only if the gains are limited.
    const Case cases[] {
        { -100.0f, -1.6f, 1.0e-3f },  // the network hears silence: only its settled residue is left
        { -120.0f, 0.0f, 1.0e-3f },
        { nan, 0.0f, 1.0e-3f },
        { -inf, 0.0f, 1.0e-3f },
        { 0.0f, nan, 0.0f },
        { inf, 0.0f, 1.0e-3f },
        { 1.0e30f, 1.0e30f, 1.0e6f },
    };

    for (const auto& c : cases)
    {
        PedalRig rig;
        rig.state.on = true;
        rig.state.inputDb = c.inputDb;
        rig.state.outputDb = c.outputDb;
        rig.prepare (48000.0, blockSize);

        const auto out = render (rig, 48000.0, 2, 6);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << c.inputDb << " / " << c.outputDb;
        EXPECT_LE (out.getMagnitude (0, out.getNumSamples()), c.maxPeak) << c.inputDb << " / " << c.outputDb;
    }
}

// The filters and the network feed their own past back, so a NaN that got into them would stay for
// good unless their memory were cleared. Both the on and the off path have such memory.
TEST (OdPedalProcessor, ANonFiniteInputSampleCostsOnlyItsOwnBlock)
{
    constexpr double rate = 48000.0;
    constexpr int badBlock = 2;
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        for (const bool on : { true, false })
        {
            PedalRig rig;
            rig.state.on = on;
            rig.prepare (rate, blockSize);

            juce::AudioBuffer<float> block (2, blockSize);
            for (int b = 0; b < 8; ++b)
            {
                fillGuitar (block, rate, (juce::int64) b * blockSize);
                if (b == badBlock)
                    block.setSample (0, 10, bad);
                rig.process (block);

                // The bad block itself may come out non-finite on channel 0; recovery is demanded
                // from block 3 on.
                if (b > badBlock)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_TRUE (std::isfinite (block.getSample (0, i))) << bad << (on ? " on, block " : " off, block ") << b;
                // Channel 1 is held to this in the bad block as well. A NaN level would fail too,
                // as comparisons with NaN are false.
                EXPECT_GT (block.getRMSLevel (1, 0, blockSize), 0.01f);
            }
        }
}

// The pedal's sound, pinned: a fingerprint of the exact output bits for each way the product
// runs it. A refactoring must leave every one unchanged; a deliberate change to the sound
// records new ones. The network's arithmetic differs between its kernels, so the fingerprints
// hold for the kernel they were recorded with.
TEST (OdPedalProcessor, OutputMatchesItsRecordedFingerprints)
{
    if (neural::resolveKernel (neural::Kernel::automatic) != neural::Kernel::avx512)
        GTEST_SKIP() << "the fingerprints were recorded with the AVX-512 kernel";

    struct Case
    {
        const char* what;
        double rate;
        bool atHostRate;
        int channels;
        std::uint64_t fingerprint;
    };
    const Case cases[] {
        { "stereo, 48 kHz, at the host rate", 48000.0, true, 2, 13939256420622527264ull },
        { "mono, 48 kHz, at the host rate", 48000.0, true, 1, 3018294420766190077ull },
        { "stereo, 96 kHz, at the host rate", 96000.0, true, 2, 15077770324123880684ull },
        { "stereo, 44.1 kHz, resampled", 44100.0, false, 2, 13751476341086866799ull },
        { "mono, 88.2 kHz, resampled", 88200.0, false, 1, 355006860462189556ull },
    };

    for (const auto& c : cases)
    {
        PedalRig rig (c.atHostRate);
        rig.prepare (c.rate, blockSize);

        // Off, then on with trims moving, then off again: both paths and both fades.
        const auto out = render (rig, c.rate, c.channels, 12, [&] (int block) {
            // On for blocks 2 to 8. At 48 kHz the first fade runs from sample 512 to 1951, so the
            // trims at 1280 and 1792 move while it is under way; the second starts at 2304 and is
            // still running when the output ends at 3072.
            rig.state.on = block >= 2 && block < 9;
            if (block == 5)
                rig.state.inputDb = 3.0f;
            if (block == 7)
                rig.state.outputDb = -6.0f;
        });

        // FNV-1a over every sample's bits, channel after channel.
        std::uint64_t hash = 14695981039346656037ull;
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
        {
            const auto* bytes = reinterpret_cast<const unsigned char*> (out.getReadPointer (ch));
            // The bytes are taken as they lie in memory, so the hash tells 0.0 from -0.0 and
            // depends on the byte order of the machine. The product wraps at 64 bits, which
            // unsigned arithmetic defines.
            for (size_t i = 0; i < sizeof (float) * (size_t) out.getNumSamples(); ++i)
                hash = (hash ^ bytes[i]) * 1099511628211ull;
        }

        EXPECT_EQ (hash, c.fingerprint) << c.what;
    }
}

// The product's graph sets the pedal's channel counts, n in and n out, on JUCE's default buses.
TEST (OdPedalProcessor, StartsWithDisabledStereoBusesAndTakesTheGraphsMonoOrStereoLayout)
{
    PedalRig rig;
    auto& pedal = rig.pedal;

    // ASSERT, not EXPECT: the loop below dereferences bus 0 on each side.
    ASSERT_EQ (pedal.getBusCount (true), 1);
    ASSERT_EQ (pedal.getBusCount (false), 1);
    for (const bool isInput : { true, false })
    {
        const auto* bus = pedal.getBus (isInput, 0);
        EXPECT_EQ (bus->getName(), isInput ? "Input" : "Output");
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
        EXPECT_FALSE (bus->isEnabledByDefault());
        EXPECT_FALSE (bus->isEnabled());
    }
    EXPECT_EQ (pedal.getTotalNumInputChannels(), 0);
    EXPECT_EQ (pedal.getTotalNumOutputChannels(), 0);

    // The last layout set is stereo, which the refusals below count on when they expect two
    // channels to remain.
    for (const int channels : { 2, 1, 2 })
    {
        auto layout = pedal.getBusesLayout();
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (channels);
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (channels);
        EXPECT_TRUE (pedal.setBusesLayout (layout)) << channels;
        EXPECT_EQ (pedal.getTotalNumInputChannels(), channels);
        EXPECT_EQ (pedal.getTotalNumOutputChannels(), channels);
    }

    // Like every plain effect, the pedal passes its channels straight through: no up- or down-mix.
    for (const auto& [in, out] : { std::pair { 1, 2 }, std::pair { 2, 1 } })
    {
        auto layout = pedal.getBusesLayout();
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (in);
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (out);
        EXPECT_FALSE (pedal.setBusesLayout (layout)) << in << " -> " << out;
        EXPECT_EQ (pedal.getTotalNumInputChannels(), 2);
        EXPECT_EQ (pedal.getTotalNumOutputChannels(), 2);
    }

    EXPECT_EQ (pedal.getName(), "OdPedal");
    EXPECT_EQ (pedal.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (pedal.acceptsMidi() || pedal.producesMidi() || pedal.isMidiEffect());
    EXPECT_FALSE (pedal.hasEditor());
    EXPECT_EQ (pedal.createEditor(), nullptr);
    EXPECT_EQ (pedal.getNumPrograms(), 1);
    EXPECT_EQ (pedal.getCurrentProgram(), 0);

    juce::MemoryBlock stateData;
    pedal.getStateInformation (stateData);
    EXPECT_EQ (stateData.getSize(), 0u);
}

TEST (OdPedalProcessor, EqualChannelsRunThroughOneNetworkWithTheSameBitsAsTwo)
{
    // Against a pedal that always runs both networks: equal channels, then (where asked) one
    // channel alone, then channels that differ, then equal ones again; at the host's rate and
    // behind the resampler.
    struct Case
    {
        bool atHostRate;
        double rate;
        // Set where a one-channel block comes while the channels share a network. In the reference
        // that block moves channel 0 alone, so the sharing pedal must then give channel 1 the
        // state from before it, not channel 0's newer one.
        bool monoBlockWhileShared;
    };

    for (const auto& c : { Case { true, 48000.0, false }, Case { false, 44100.0, false }, Case { true, 96000.0, true } })
    {
        PedalRig shared (c.atHostRate), reference (c.atHostRate);
        reference.pedal.setChannelSharingAllowed (false);
        for (auto* rig : { &shared, &reference })
        {
            rig->state.on = true;
            rig->prepare (c.rate, blockSize);
        }

        juce::int64 position = 0;
        // The position runs on over calls, so the phases form one continuous signal. Both rigs get
        // the same samples, copied before either has processed them, and equal channels are made
        // by copying channel 0 over the others.
        const auto expectSame = [&] (int channels, bool equal, const char* phase) {
            juce::AudioBuffer<float> a (channels, blockSize);
            fillGuitar (a, c.rate, position);
            position += blockSize;
            if (equal)
                for (int ch = 1; ch < channels; ++ch)
                    a.copyFrom (ch, 0, a, 0, 0, blockSize);
            auto b = a;
            shared.process (a);
            reference.process (b);
            EXPECT_TRUE (bitIdentical (a, b)) << phase << ", " << c.rate << " Hz";
        };

        for (int b = 0; b < 4; ++b)
            expectSame (2, true, "equal");
        // Without this the equal phase would prove nothing: a pedal that ran two networks would
        // match the reference as well.
        EXPECT_TRUE (shared.pedal.areChannelsInStep());

        if (c.monoBlockWhileShared)
            expectSame (1, true, "one channel");

        // At the first differing block channel 1 needs a state of its own, the one it would have
        // had after running through the equal blocks itself.
        for (int b = 0; b < 4; ++b)
            expectSame (2, false, "differing");
        EXPECT_FALSE (shared.pedal.areChannelsInStep());

        // Equal input does not make equal states: the networks still carry the differing blocks,
        // so going back to one of them too early would change the bits. The flag is left unchecked
        // here.
        for (int b = 0; b < 4; ++b)
            expectSame (2, true, "equal again");
    }
}
