/*
 * Runs the whole amplifier processor block by block through the Amp helper and compares outputs,
 * often bit for bit, between two instances that differ in one respect. Settings are changed
 * through the configuration or the module tree between runs, and the processor picks them up when
 * it next handles a block. The main subjects are the clipper stage, the cross-fade between models,
 * rate conversion, silence handling and the sharing of work between equal channels. Tests that
 * count fade steps run at 96 kHz, where host and model samples coincide.
 */
#include <gtest/gtest.h>

#include "AmpTestHelpers.h"
#include "BinaryData.h"

#include <cstring>

using namespace amp_test;

namespace
{
/** A configuration over the compiled-in performance model, with a switchable clipper stage and
    an optional second model whose file is broken. */
struct TestConfig : TonewickConfigBase
{
    // The tests use the same identifiers to select a model and to find its engine afterwards.
    static inline const juce::Identifier goodId { "good" }, brokenId { "broken" }, twinId { "twin" };

    explicit TestConfig (bool clipper, bool withBrokenModel = false, bool withTwin = false) : clipperStage (clipper)
    {
        // Each model added needs its parameters stored under the same identifier, as done for the
        // twin and the broken one below.
        addModel<KorvaneDigital::AmpModels::Lstm32> (goodId, BinaryData::Sable64_perf32_json, BinaryData::Sable64_perf32_jsonSize);
        modelParams[goodId] = GemelConfig::makeModelParams();
        if (withTwin)
        {
            addModel<KorvaneDigital::AmpModels::Lstm32> (twinId, BinaryData::Sable64_perf32_json, BinaryData::Sable64_perf32_jsonSize);
            modelParams[twinId] = GemelConfig::makeModelParams();
        }
        if (withBrokenModel)
        {
            addModel<KorvaneDigital::AmpModels::Lstm32> (brokenId, brokenText, (int) std::strlen (brokenText));
            modelParams[brokenId] = GemelConfig::makeModelParams();
        }
    }

    bool getBypassInternalClipper() const override { return ! clipperStage; }
    // The broken model takes precedence when both flags are set.
    juce::Identifier getCurrentModelId() const override { return useBroken ? brokenId : (useTwin ? twinId : goodId); }

    // Starts as valid JSON and stops where a value is due, so loading fails in the parser.
    static constexpr const char* brokenText = "{ \"model_data\": { \"input_size\": 2 }, \"state_dict\": ";
    bool clipperStage;
    std::atomic<bool> useBroken { false }, useTwin { false };
};

// Half the model's rate, so tests using it go through the rate conversion as well.
constexpr double rate = 48000.0;
} // namespace

TEST (AmpProcessor, ConstructionLoadsEveryModelAndSetsTheModuleProperties)
{
    Amp a;
    EXPECT_TRUE (a.amp->getModelLoadResult().wasOk()) << a.amp->getModelLoadResult().getErrorMessage();
    auto& tree = a.amp->getModuleTree();
    EXPECT_EQ ((double) tree[AmpProcessor::ampClipperInId], -1.0);
    EXPECT_EQ ((double) tree[AmpProcessor::ampClipperOutId], 0.0);
    EXPECT_EQ ((double) tree[AmpProcessor::ampDspOutId], 0.0);
    EXPECT_EQ (a.amp->getName(), "Amp");
    for (const auto& id : { GemelConfig::gemelMainId, GemelConfig::gemelPerfId })
    {
        ASSERT_NE (a.amp->getModelsManager().findEngine (id), nullptr);
        // One instance per channel, as left and right carry separate states.
        EXPECT_EQ (a.amp->getModelsManager().findEngine (id)->getNumInstances(), 2);
        EXPECT_NE (a.amp->getModelState (id), nullptr);
    }
}

TEST (AmpProcessor, TurnsAGuitarIntoAnAmplifierSound)
{
    Amp a;
    const auto input = pluck (2, 9600, rate);
    const auto output = a.run (input);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_GT (rms (output, ch, 1000), 0.01f);
        EXPECT_LT (output.getMagnitude (ch, 0, output.getNumSamples()), 4.0f);
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (output.getSample (ch, i)));
        // An amplifier that merely passed its input on could satisfy the checks above, so the
        // output must also differ from it.
        EXPECT_FALSE (identical (input, output, ch));
    }
}

TEST (AmpProcessor, BypassAndSkipPassTheBlockBitForBit)
{
    for (const auto* how : { "bypass", "skip" })
    {
        Amp a;
        // The two ways come from different sides: a parameter of the processor and a flag of the
        // skip gate.
        if (std::string (how) == "bypass")
            a.amp->getBypassParameter()->setValueNotifyingHost (1.0f);
        else
            a.gate.skipFlag = true;

        // A model switch meanwhile waits for the first processed block.
        a.amp->getConfig().usePerformanceModel = true;
        const auto input = pluck (2, 1024, rate);
        const auto output = a.run (input);
        EXPECT_TRUE (identical (input, output, 0)) << how;
        EXPECT_TRUE (identical (input, output, 1)) << how;
        EXPECT_FALSE (a.amp->getModelsManager().getEngineManager().isCrossfading) << how;

        a.amp->getBypassParameter()->setValueNotifyingHost (0.0f);
        a.gate.skipFlag = false;
        // 128 samples at 48 kHz last 2.7 ms, less than the 5 ms fade, so the switch that was held
        // back is still seen in progress.
        a.run (pluck (2, 128, rate));
        EXPECT_TRUE (a.amp->getModelsManager().getEngineManager().isCrossfading) << how;
    }
}

TEST (AmpProcessor, OutputGainPropertyScalesTheModelPath)
{
    Amp plain, louder;
    louder.amp->getModuleTree().setProperty (AmpProcessor::ampDspOutId, 2.0, nullptr);
    // Setting the tree property must reach the value that the processing reads.
    EXPECT_EQ (louder.amp->getConfig().ampDspOutDb.load(), 2.0f);

    const auto input = pluck (2, 4096, rate);
    const auto a = plain.run (input);
    const auto b = louder.run (input);
    // 2 dB is a factor of 10^(2 / 20) = 1.2589. Every seventh sample is enough to show the ratio.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); i += 7)
            ASSERT_NEAR (b.getSample (ch, i), 1.2589254f * a.getSample (ch, i), 1.0e-5f) << i;
}

TEST (AmpProcessor, ClipperTrimsAndTheBypassedClipper)
{
    const auto input = pluck (2, 2048, rate);
    juce::AudioBuffer<float> silence (2, 2048);
    silence.clear();

    // With the clipper stage bypassed, the trims change nothing but the stored values.
    Amp edition, trimmed;
    // Trims this low would silence the signal if the stage were in the path, so equal outputs
    // prove that it is not.
    trimmed.amp->setClipperIOParams (-100.0f, -100.0f);
    EXPECT_EQ ((double) trimmed.amp->getModuleTree()[AmpProcessor::ampClipperInId], -100.0);
    EXPECT_TRUE (identical (edition.run (input), trimmed.run (input), 0));

    // With the stage in use, -100 dB on either side silences what the model hears.
    for (const auto& trims : { std::pair { -100.0f, 0.0f }, std::pair { 0.0f, -120.0f } })
    {
        // The reference gets real silence instead of being compared with zeros, since a model may
        // give some output of its own for a silent input. The -120 dB case shows that values below
        // -100 count as silence too.
        Amp quietInput (rate, 128, std::make_unique<TestConfig> (true)), reference (rate, 128, std::make_unique<TestConfig> (true));
        quietInput.amp->setClipperIOParams (trims.first, trims.second);
        EXPECT_TRUE (identical (quietInput.run (input), reference.run (silence), 0)) << trims.first << " " << trims.second;
    }

    // At 0 dB the stage is the soft clipper alone: a quiet signal passes almost as it is.
    Amp clipped (rate, 128, std::make_unique<TestConfig> (true)), unclipped (rate, 128, std::make_unique<TestConfig> (false));
    // The input trim starts at -1 dB, a factor of 0.89, which would hide the comparison if it were
    // left in place.
    clipped.amp->setClipperIOParams (0.0f, 0.0f);
    auto quiet = input;
    quiet.applyGain (0.1f);
    const auto a = clipped.run (quiet), b = unclipped.run (quiet);
    for (int i = 0; i < a.getNumSamples(); i += 5)
        ASSERT_NEAR (a.getSample (0, i), b.getSample (0, i), 1.0e-3f);
}

TEST (AmpProcessor, ModelSwitchCrossFadesOverFiveMillisecondsThenRunsTheNewModelAlone)
{
    // At the model's own rate the 5 ms fade is exactly 480 samples, so its progress can be counted
    // in blocks of 64.
    Amp a (96000.0, 64);
    auto& engines = a.amp->getModelsManager().getEngineManager();
    a.amp->getConfig().knobValue = 0.7f;
    a.run (pluck (2, 640, 96000.0));

    // Knock the incoming model's smoother off its rest so the reset at the fade start shows.
    auto* perfState = a.amp->getModelState (GemelConfig::gemelPerfId);
    // Knob 0 puts the conditioning at 0.059, while knob 0.7 needs 0.059 + 0.7 * 0.87 = 0.668. Only
    // a reset at the fade start gives that on the first sample.
    perfState->reset (0.0f);

    a.amp->getConfig().usePerformanceModel = true;
    a.run (pluck (2, 64, 96000.0));
    EXPECT_TRUE (engines.isCrossfading);
    EXPECT_EQ (engines.targetId, GemelConfig::gemelPerfId);
    // The gain has already taken one step at the first sample, so it reads 1/480 rather than 0.
    EXPECT_NEAR (engines.fadeGainBuffer[0], 1.0f / 480.0f, 1.0e-6f);
    EXPECT_NEAR (perfState->gainParam.values[0], perfState->conditioningForKnob (0.7f), 1.0e-6f);

    // The first block and these six make 7 * 64 = 448 samples; the next block passes 480 and ends
    // the fade.
    a.run (pluck (2, 64 * 6, 96000.0));
    EXPECT_TRUE (engines.isCrossfading) << "448 of 480 steps";
    a.run (pluck (2, 64, 96000.0));
    EXPECT_FALSE (engines.isCrossfading);
    EXPECT_EQ (engines.currentId, GemelConfig::gemelPerfId);

    // And back again, the same way.
    a.amp->getConfig().usePerformanceModel = false;
    a.run (pluck (2, 64 * 8, 96000.0));
    EXPECT_FALSE (engines.isCrossfading);
    EXPECT_EQ (engines.currentId, GemelConfig::gemelMainId);
}

TEST (AmpProcessor, CrossFadeMixesWithEqualGain)
{
    // Two copies of one model, warmed up alike: the fade between them is not heard, the output
    // is the single model's throughout. Equal power gave cos + sin of the fade angle, a swell of
    // up to 3 dB halfway.
    Amp switching (96000.0, 64, std::make_unique<TestConfig> (false, false, true));
    Amp steady (96000.0, 64, std::make_unique<TestConfig> (false, false, true));
    // Raised after construction, when the first model is already current, so the first block
    // starts a fade. The 640 samples cover its 480 steps and a stretch of the twin alone.
    static_cast<TestConfig&> (switching.amp->getConfig()).useTwin = true;

    const auto input = pluck (2, 64 * 10, 96000.0);
    const auto a = switching.run (input), b = steady.run (input);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const auto expected = b.getSample (ch, i);
            // The fixed part allows for rounding near zero and the relative part for rounding at
            // larger samples.
            ASSERT_NEAR (a.getSample (ch, i), expected, 1.0e-5f + 1.0e-4f * std::abs (expected)) << ch << " " << i;
        }
    EXPECT_EQ (switching.amp->getModelsManager().getEngineManager().currentId, TestConfig::twinId);
}

TEST (AmpProcessor, SettingThatFlipsBackWithinTheFadeDoesNotLeaveBothModelsRunning)
{
    Amp a (96000.0, 16);
    auto& engines = a.amp->getModelsManager().getEngineManager();
    a.amp->getConfig().usePerformanceModel = true;
    // Four blocks of 16 bring the fade 64 steps into its 480 before the setting flips back.
    a.run (pluck (2, 16 * 4, 96000.0));
    a.amp->getConfig().usePerformanceModel = false;
    a.run (pluck (2, 16, 96000.0));
    const auto position = engines.getFadePosition();
    a.run (pluck (2, 16, 96000.0));
    EXPECT_LT (engines.getFadePosition(), position) << "the fade turns round";

    // Turning round only has to undo the few steps taken, so 96 samples after the flip are enough.
    // A new fade of 480 steps would still be running here.
    a.run (pluck (2, 16 * 4, 96000.0));
    EXPECT_FALSE (engines.isCrossfading);
    EXPECT_EQ (engines.currentId, GemelConfig::gemelMainId);
}

TEST (AmpProcessor, PreparingAfterAChangeWhileStoppedPlaysTheNewModelAtOnce)
{
    Amp a;
    a.amp->getConfig().usePerformanceModel = true;
    // Preparing again adopts the selected model directly. Without this call the next block would
    // start a fade from the old one.
    a.amp->prepareToPlay (rate, 128);
    a.run (pluck (2, 128, rate));
    auto& engines = a.amp->getModelsManager().getEngineManager();
    EXPECT_FALSE (engines.isCrossfading);
    EXPECT_EQ (engines.currentId, GemelConfig::gemelPerfId);
}

TEST (AmpProcessor, MonoBlockTouchesChannelZeroOnly)
{
    constexpr double modelRate = 96000.0;
    Amp stereoOnly (modelRate, 256), monoFirst (modelRate, 256);
    const auto stereo = pluck (2, 256, modelRate);

    auto mono = pluck (1, 256, modelRate);
    mono.applyGain (0.5f);
    // This gives channel 0 a history that the other amplifier lacks, while channel 1 must stay as
    // fresh as after preparation.
    monoFirst.run (mono);

    const auto a = stereoOnly.run (stereo);
    const auto b = monoFirst.run (stereo);
    EXPECT_TRUE (identical (a, b, 1)) << "channel 1's model, equaliser and high-pass were not advanced";
    EXPECT_FALSE (identical (a, b, 0));
}

// The block size the model sees is the host's, scaled to 96 kHz: 128 samples at 48 kHz become 256
// and at 192 kHz become 64. One sample either way is allowed because the converter's position need
// not line up with the block edges.
TEST (AmpProcessor, ModelRunsOneStepPerModelRateSample)
{
    const struct
    {
        double rate;
        int block, minSteps, maxSteps;
    } cases[] = {
        { 96000.0, 128, 128, 128 },
        { 96000.0, 37, 37, 37 },
        { 48000.0, 128, 255, 257 },
        { 192000.0, 128, 63, 65 },
    };
    for (const auto& c : cases)
    {
        Amp a (c.rate, c.block);
        // Three blocks are run, so the size checked belongs to a block in mid-stream and not to
        // the first one.
        a.run (pluck (2, c.block * 3, c.rate));
        EXPECT_GE (a.amp->getLastModelBlockSize(), c.minSteps) << c.rate;
        EXPECT_LE (a.amp->getLastModelBlockSize(), c.maxSteps) << c.rate;
    }

    // With equal rates no conversion takes part, so there is no delay to report.
    Amp direct (96000.0, 64);
    EXPECT_EQ (direct.amp->getLatencyInHostSamples(), 0.0);
}

TEST (AmpProcessor, BlockLongerThanPreparedIsProcessedWhole)
{
    Amp a (96000.0, 64), b (96000.0, 64);
    const auto input = pluck (2, 64 * 5, 96000.0);
    auto longBlock = input;
    juce::MidiBuffer midi;
    // Called directly with all 320 samples, five times the prepared length. The result must match
    // five separate blocks, which means nothing may be dropped and no state may restart in
    // between.
    a.amp->processBlock (longBlock, midi);
    const auto inPieces = b.run (input);
    EXPECT_TRUE (identical (longBlock, inPieces, 0));
    EXPECT_TRUE (identical (longBlock, inPieces, 1));
}

TEST (AmpProcessor, SkipGateGainFadesTheOutput)
{
    Amp plain, fading;
    fading.gate.gainIsMoving = true;
    std::fill (fading.gate.gainBuffer.begin(), fading.gate.gainBuffer.end(), 0.25f);
    const auto input = pluck (2, 1024, rate);
    const auto a = plain.run (input), b = fading.run (input);
    // Exact equality holds because the gate's gain is one multiplication applied after everything
    // else.
    for (int i = 0; i < a.getNumSamples(); i += 3)
        ASSERT_EQ (b.getSample (1, i), a.getSample (1, i) * 0.25f);
}

TEST (AmpProcessor, ModelThatFailsToLoadIsReportedAndPassesTheInputThrough)
{
    auto config = std::make_unique<TestConfig> (false, true);
    config->useBroken = true;
    Amp a (rate, 128, std::move (config));

    // One failed model makes the overall result a failure, although the good model is loaded and
    // used further down.
    const auto result = a.amp->getModelLoadResult();
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().startsWith ("Failed to parse JSON binary data for broken")) << result.getErrorMessage();
    EXPECT_EQ (a.amp->getModelsManager().findEngine (TestConfig::brokenId), nullptr);

    const auto input = pluck (2, 1024, rate);
    const auto output = a.run (input);
    // Equal bits at 48 kHz show that the rate conversion is left out too, as it would change the
    // samples.
    EXPECT_TRUE (identical (input, output, 0));
    EXPECT_TRUE (identical (input, output, 1));

    // Asking for the broken model while the good one plays keeps the good one, without a fade.
    auto& cfg = static_cast<TestConfig&> (a.amp->getConfig());
    cfg.useBroken = false;
    // Makes the good model current without a fade, so the request that follows asks to leave a
    // playing model for one that has no engine.
    a.amp->reset();
    cfg.useBroken = true;
    const auto played = a.run (input);
    EXPECT_FALSE (identical (input, played, 0));
    EXPECT_FALSE (a.amp->getModelsManager().getEngineManager().isCrossfading);
}

TEST (AmpProcessor, KnobResetAndReleaseReturnToRest)
{
    Amp a;
    // True places the smoother on the knob at once: the value is 0.494 before a single block has
    // been processed.
    a.amp->setOrbdialParam (0.5f, true);
    auto* state = a.amp->getModelState (GemelConfig::gemelMainId);
    EXPECT_FLOAT_EQ (state->gainParam.values[0], 0.494f);
    EXPECT_EQ (a.amp->getConfig().knobValue.load(), 0.5f);

    a.amp->getConfig().usePerformanceModel = true;
    // This block covers 2.7 ms of the 5 ms fade, so releasing has a fade to break off.
    a.run (pluck (2, 128, rate));
    ASSERT_TRUE (a.amp->getModelsManager().getEngineManager().isCrossfading);
    a.amp->releaseResources();
    EXPECT_FALSE (a.amp->getModelsManager().getEngineManager().isCrossfading);
    // Releasing ends the fade on the model it was heading for, not on the one it started from.
    EXPECT_EQ (a.amp->getModelsManager().getEngineManager().currentId, GemelConfig::gemelPerfId);
}

TEST (AmpProcessor, KnobMovedWhileTheInputIsSilentIsInForceOnTheFirstSound)
{
    // Both amplifiers sit out a silent stretch (skip gate closed) at knob 0.5; one has its knob
    // moved to 0.1 during the silence, the other had 0.1 all along. The first note must sound
    // the same from both, not swell in over the smoothing time.
    Amp moved, reference;
    moved.amp->setOrbdialParam (0.5f, true);
    reference.amp->setOrbdialParam (0.1f, true);

    // Closes the skip gate, sends cleared blocks through and opens it again, so the next run is
    // the first one to reach the model.
    const auto silence = [] (Amp& a, int blocks) {
        a.gate.skipFlag = true;
        juce::AudioBuffer<float> block (2, a.blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            block.clear();
            a.amp->processBlock (block, midi);
        }
        a.gate.skipFlag = false;
    };

    silence (moved, 4);
    // False leaves the move to the smoother, which gets no ordinary processing while the gate is
    // closed. The skipped blocks that follow have to put it on 0.1.
    moved.amp->setOrbdialParam (0.1f, false);
    silence (moved, 4);
    // Eight blocks match the four and four of the other amplifier, so both have sat out the same
    // time.
    silence (reference, 8);

    const auto note = pluck (2, 4800, rate);
    const auto a = moved.run (note), b = reference.run (note);

    for (int ch = 0; ch < 2; ++ch)
    {
        // The level over the first 1200 samples, 25 ms, gives a readable figure when the stricter
        // bit comparison fails.
        const auto levelDb = juce::Decibels::gainToDecibels (a.getRMSLevel (ch, 0, 1200) / b.getRMSLevel (ch, 0, 1200));
        EXPECT_NEAR (levelDb, 0.0f, 0.05f) << "first 25 ms, channel " << ch;
        EXPECT_TRUE (identical (a, b, ch)) << ch;
    }
}

TEST (AmpProcessor, EqualChannelsRunAsOneGiveTheSameBitsAsRunningBoth)
{
    // Equal channels, then channels that differ, then equal ones again, against an amplifier
    // that always runs both; a model switch and a one-channel block fall in the shared phase
    // where asked, so the states handed over then are the ones that matter.
    struct Case
    {
        double rate;
        int block;
        bool switchModelWhileShared;
        bool monoBlockWhileShared;
    };

    for (const auto& c : { Case { 48000.0, 128, false, false }, Case { 44100.0, 100, true, false },
                           Case { 96000.0, 64, true, false }, Case { 48000.0, 128, false, true } })
    {
        Amp shared (c.rate, c.block), reference (c.rate, c.block);
        // This amplifier never shares, so its output defines what sharing has to reproduce.
        reference.amp->setChannelSharingAllowed (false);
        const auto where = juce::String (c.rate) + " Hz, " + juce::String (c.block) + (c.switchModelWhileShared ? ", switch" : "")
                           + (c.monoBlockWhileShared ? ", mono block" : "");

        const auto equalChannels = [&c] (int numSamples) {
            // The helper's two channels differ, so channel 0 is copied over channel 1 to make them
            // equal to the bit.
            auto buffer = pluck (2, numSamples, c.rate);
            buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
            return buffer;
        };

        const auto expectSame = [&] (const juce::AudioBuffer<float>& input, const char* phase) {
            // Both amplifiers get the same buffer and keep their states from phase to phase, so a
            // fault in one phase can also show in the later ones.
            const auto a = shared.run (input), b = reference.run (input);
            for (int ch = 0; ch < input.getNumChannels(); ++ch)
                EXPECT_TRUE (identical (a, b, ch)) << where << ", " << phase << ", channel " << ch;
        };

        expectSame (equalChannels (c.block * 8), "equal");
        EXPECT_TRUE (shared.amp->areChannelsInStep()) << where;

        if (c.switchModelWhileShared)
        {
            for (auto* amp : { &shared, &reference })
                amp->amp->getConfig().usePerformanceModel = true;
            // Three blocks end at different points of the fade: 192 samples at 96 kHz are 2 ms, so
            // it is still running when the channels part, while 300 samples at 44.1 kHz are 6.8
            // ms, so it is over.
            expectSame (equalChannels (c.block * 3), "equal, fading");
        }

        // A one-channel block advances channel 0 alone, after which the channels are no longer
        // expected to be in step. The check is therefore made only without it.
        if (c.monoBlockWhileShared)
            expectSame (pluck (1, c.block, c.rate), "one channel");
        else
            EXPECT_TRUE (shared.amp->areChannelsInStep()) << where;

        // Here channel 1 must continue from the state it would have had if it had been run all
        // along, including both models while a fade is under way.
        auto differing = pluck (2, c.block * 12, c.rate);
        expectSame (differing, "differing");
        EXPECT_FALSE (shared.amp->areChannelsInStep()) << where;

        // The inputs are equal again but the states behind them have different histories, so the
        // channels may not be merged merely because their samples match.
        expectSame (equalChannels (c.block * 8), "equal again");
    }
}
