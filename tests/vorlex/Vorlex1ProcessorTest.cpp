/*
 * Runs the drive module block by block at 48 kHz and checks what comes out: the input is scaled by
 * the drive gain, sent through a core, and scaled back by a make-up gain that also holds the out
 * boost. Settings live in the module's tree; tests change them through setters, the tree or a
 * saved state, then read the gains and cores. Expected samples come from the input itself, a bare
 * core, or a second module fed the same blocks. A trim change after prepareToPlay glides over one
 * block, so a test that needs it from the first sample prepares again.
 */
#include <gtest/gtest.h>

#include "Tonewick_core/vorlex/Vorlex1Processor.h"
#include "VorlexTestSignals.h"

#include <limits>
#include <memory>

using namespace vorlex_test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 128;

// Decibels to amplitude: 20 gives 10, -6 gives about 0.501.
float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }

/** Runs the whole signal through the module in blocks, every channel the same input. */
juce::AudioBuffer<float> run (Vorlex1Processor& module, const std::vector<float>& input, int channels = 2)
{
    juce::AudioBuffer<float> output (channels, (int) input.size());
    juce::MidiBuffer midi;
    for (int start = 0; start < (int) input.size(); start += blockSize)
    {
        const auto length = std::min (blockSize, (int) input.size() - start);
        juce::AudioBuffer<float> block (channels, length);
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, input.data() + start, length);
        module.processBlock (block, midi);
        for (int ch = 0; ch < channels; ++ch)
            output.copyFrom (ch, start, block, ch, 0, length);
    }
    return output;
}

std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int ch, int start = 0, int length = -1)
{
    // A negative length means everything from start to the end of the buffer.
    if (length < 0)
        length = buffer.getNumSamples() - start;
    const auto* data = buffer.getReadPointer (ch, start);
    return { data, data + length };
}

// A new module that is ready to process with its default settings. The member is built before the
// constructor body runs, so the defaults are in place when prepareToPlay is called.
struct PreparedModule
{
    PreparedModule() { module.prepareToPlay (rate, blockSize); }
    Vorlex1Processor module;
};
} // namespace

TEST (Vorlex1Processor, ConstructionWritesItsDefaultsAndAppliesThem)
{
    Vorlex1Processor module;
    const auto& tree = module.getModuleTree();

    EXPECT_EQ (tree.getType().toString(), "VORLEX1");
    EXPECT_EQ (module.getName(), "VORLEX1");
    EXPECT_EQ ((double) tree.getProperty (Vorlex1Processor::vorlexDriveId), 20.0);
    // 0.4f widened to double: the tree holds the single-precision value, not the double 0.4.
    EXPECT_EQ ((double) tree.getProperty (Vorlex1Processor::vorlexAmountId), 0.4000000059604645);
    EXPECT_EQ ((double) tree.getProperty (Vorlex1Processor::vorlexOutBoostId), 3.0);

    // 20 dB is a gain of 10. The output gain takes the drive back and adds the out boost: 3 - 20 =
    // -17 dB, or 0.141254.
    EXPECT_NEAR (module.getInputGain(), 10.0f, 1.0e-5f);
    EXPECT_NEAR (module.getOutputGain(), 0.141254f, 1.0e-6f);
    EXPECT_EQ (module.getCore (0).getAmount(), 0.4f);
    EXPECT_EQ (module.getCore (1).getAmount(), 0.4f);

    EXPECT_EQ (module.getTotalNumInputChannels(), 2);
    EXPECT_EQ (module.getTotalNumOutputChannels(), 2);
    EXPECT_NE (module.getBypassParameter(), nullptr);
}

TEST (Vorlex1Processor, TrimSetsBothGainsWithTheSilenceRulesAndRefusesWhatIsNotANumber)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    struct Case { float drive, outBoost, inputGain, outputGain; bool refused; };
    // The output gain is out boost minus drive in dB, and becomes 0 at -100 dB or below: -20 - 80
    // = -100 is silent, -20 - 79 = -99 is not. A drive of -100 or less silences both gains. 1000
    // dB would be a gain of 10^50, past the float limit of about 3.4 x 10^38.
    const Case cases[] {
        { 20.0f, 3.0f, 10.0f, dbToGain (-17.0f), false },
        { 0.0f, 0.0f, 1.0f, 1.0f, false },
        { 12.0f, -6.0f, dbToGain (12.0f), dbToGain (-18.0f), false },
        { 90.0f, -20.0f, dbToGain (90.0f), 0.0f, false },   // out boost 110 dB under the drive
        { 80.0f, -20.0f, dbToGain (80.0f), 0.0f, false },   // exactly -100 dB is silence too
        { 79.0f, -20.0f, dbToGain (79.0f), dbToGain (-99.0f), false },
        { -100.0f, 0.0f, 0.0f, 0.0f, false },               // no input, so no output either
        { -120.0f, 6.0f, 0.0f, 0.0f, false },
        { nan, 3.0f, 0.0f, 0.0f, true },
        { 20.0f, inf, 0.0f, 0.0f, true },
        { 1000.0f, 0.0f, 0.0f, 0.0f, true },                // a gain beyond any float
    };

    for (const auto& c : cases)
    {
        Vorlex1Processor module;
        // A known setting comes first, so a refused call can be told from a fall back to the
        // defaults: 7 dB in and 1 - 7 = -6 dB out must still stand. Refusal covers the pair, so a
        // valid out boost next to a NaN drive is not taken either.
        module.setTrimDB (7.0f, 1.0f);
        module.setTrimDB (c.drive, c.outBoost);

        const auto& tree = module.getModuleTree();
        const auto expectedIn = c.refused ? dbToGain (7.0f) : c.inputGain;
        const auto expectedOut = c.refused ? dbToGain (-6.0f) : c.outputGain;
        EXPECT_NEAR (module.getInputGain(), expectedIn, expectedIn * 1.0e-5f) << c.drive << " / " << c.outBoost;
        EXPECT_NEAR (module.getOutputGain(), expectedOut, expectedOut * 1.0e-5f + 1.0e-12f) << c.drive << " / " << c.outBoost;
        EXPECT_EQ ((float) (double) tree.getProperty (Vorlex1Processor::vorlexDriveId), c.refused ? 7.0f : c.drive);
        EXPECT_EQ ((float) (double) tree.getProperty (Vorlex1Processor::vorlexOutBoostId), c.refused ? 1.0f : c.outBoost);
    }
}

TEST (Vorlex1Processor, AmountWrittenIntoTheTreeReachesBothCoresInSinglePrecision)
{
    Vorlex1Processor module;

    struct CountingListener : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { calls += id == Vorlex1Processor::vorlexAmountId; }
        int calls = 0;
    } listener;
    module.getModuleTree().addListener (&listener);

    // 0.7 has no exact float. The module rounds it to 0.7f, about 0.69999999, and writes that
    // back, which raises a second notification. Setting a property to the value it already has
    // raises none, so the exchange ends there.
    module.getModuleTree().setProperty (Vorlex1Processor::vorlexAmountId, 0.7, nullptr);

    EXPECT_EQ (module.getCore (0).getAmount(), 0.7f);
    EXPECT_EQ (module.getCore (1).getAmount(), 0.7f);
    EXPECT_EQ ((double) module.getModuleTree().getProperty (Vorlex1Processor::vorlexAmountId), (double) 0.7f);
    EXPECT_EQ (listener.calls, 2); // the write and the single-precision write-back

    module.getModuleTree().removeListener (&listener);
}

TEST (Vorlex1Processor, OutputIsTheDriveLeftOnlyByTheOutBoostAtAmountZeroAndSilentUnderTheSilenceRules)
{
    const auto input = sine (4 * blockSize, 0.5f, 220.0, rate);

    struct Case { float drive, outBoost, amount, expectedGain; };
    // At amount 0 the drive cancels: with 30 and 0 the signal goes up 30 dB and down 30 dB again.
    // The last two cases use amount 0.4 to show that silence holds with the network mixed in.
    for (const auto& c : { Case { 20.0f, 3.0f, 0.0f, dbToGain (3.0f) }, Case { 0.0f, -6.0f, 0.0f, dbToGain (-6.0f) },
                           Case { 30.0f, 0.0f, 0.0f, 1.0f },
                           Case { 90.0f, -20.0f, 0.4f, 0.0f }, Case { -120.0f, 6.0f, 0.4f, 0.0f } })
    {
        PreparedModule prepared;
        auto& module = prepared.module;
        module.setTrimDB (c.drive, c.outBoost);
        module.setAmount (c.amount);
        // Preparing again puts the gains straight on their new values. Otherwise they would glide
        // there during the first block, whose samples could miss the expected gain.
        module.prepareToPlay (rate, blockSize);

        const auto output = run (module, input);
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < input.size(); ++i)
                ASSERT_NEAR (output.getSample (ch, (int) i), input[i] * c.expectedGain, 1.0e-5f)
                    << c.drive << " / " << c.outBoost << " at " << i;
    }
}

TEST (Vorlex1Processor, AmountOneGivesEachChannelTheLowPassedStateOfItsDrivenInput)
{
    PreparedModule prepared;
    auto& module = prepared.module;
    module.setAmount (1.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto left = noise (blockSize, 0.5f, 1), right = sine (blockSize, 0.3f, 500.0, rate);
    buffer.copyFrom (0, 0, left.data(), blockSize);
    buffer.copyFrom (1, 0, right.data(), blockSize);
    juce::MidiBuffer midi;
    module.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
    {
        // The same chain by hand: with the default trim each sample is multiplied by 10, run
        // through a bare core, then multiplied by 0.141254. The module's amount was set after
        // prepareToPlay, yet has to act from the first sample.
        Vorlex1DSP core;
        core.prepareToPlay (rate);
        core.setAmount (1.0f);
        auto expected = ch == 0 ? left : right;
        for (auto& x : expected)
            x *= module.getInputGain();
        core.process (expected.data(), blockSize);

        for (int i = 0; i < blockSize; ++i)
            EXPECT_NEAR (buffer.getSample (ch, i), expected[(size_t) i] * module.getOutputGain(), 1.0e-6f) << ch << ", " << i;
    }
}

TEST (Vorlex1Processor, MonoBufferRunsOnlyTheFirstCore)
{
    PreparedModule prepared;
    run (prepared.module, noise (blockSize * 2, 0.5f, 4), 1);

    EXPECT_NE (prepared.module.getCore (0).getStateValue(), 0.0f);
    EXPECT_EQ (prepared.module.getCore (1).getStateValue(), 0.0f);
}

TEST (Vorlex1Processor, GainChangesMoveAcrossOneBlockWithoutSteps)
{
    PreparedModule prepared;
    auto& module = prepared.module;
    module.setAmount (0.0f);
    const auto input = sine (6 * blockSize, 0.5f, 150.0, rate);
    juce::AudioBuffer<float> output (1, (int) input.size());
    juce::MidiBuffer midi;

    for (int block = 0; block < 6; ++block)
    {
        // The input gain falls from 20 to 5 dB while the output gain rises from -17 to -2 dB. Both
        // must glide evenly in dB: halfway, 12.5 - 9.5 is still +3 dB. Straight ramps of the gain
        // factors would give about 5.89 x 0.468 = 2.76 there, a bulge to nearly +9 dB.
        if (block == 2)
            module.setTrimDB (5.0f, 3.0f);  // drive down, out boost kept: the level must not move
        if (block == 4)
            module.setTrimDB (5.0f, -9.0f); // 12 dB down across one block

        juce::AudioBuffer<float> buffer (1, blockSize);
        buffer.copyFrom (0, 0, input.data() + block * blockSize, blockSize);
        module.processBlock (buffer, midi);
        output.copyFrom (0, block * blockSize, buffer, 0, 0, blockSize);
    }

    // Drive and make-up gain move in step: the dry signal stays at +3 dB throughout.
    for (int i = 0; i < 4 * blockSize; ++i)
        ASSERT_NEAR (output.getSample (0, i), input[(size_t) i] * dbToGain (3.0f), 1.0e-5f) << i;

    // The out boost glides from +3 to -9 dB over block 4 and stays there.
    for (int i = 4 * blockSize; i < 6 * blockSize; ++i)
    {
        // t reaches 1 on the last sample of block 4, index 127, so the new level is met inside
        // that block; jmin holds it at 1 through block 5. Index 64 gives t = 0.504, or about -3.05
        // dB.
        const auto t = juce::jmin (1.0f, (float) (i - 4 * blockSize) / (float) (blockSize - 1));
        ASSERT_NEAR (output.getSample (0, i), input[(size_t) i] * dbToGain (3.0f - 12.0f * t), 1.0e-4f) << i;
    }
}

TEST (Vorlex1Processor, StateRoundTripAppliesTheSettingsAndValuesThatAreNotNumbersChangeNothing)
{
    Vorlex1Processor source;
    source.setTrimDB (12.0f, -2.0f);
    source.setAmount (0.6f);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    Vorlex1Processor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getInputGain(), source.getInputGain());
    EXPECT_EQ (restored.getOutputGain(), source.getOutputGain());
    EXPECT_EQ (restored.getCore (0).getAmount(), 0.6f);
    EXPECT_EQ (restored.getCore (1).getAmount(), 0.6f);

    // A damaged state must neither hang the module in its own notifications nor reach the gains.
    const juce::String damaged ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<VORLEX1 vorlexDrive=\"nan\" vorlexAmount=\"inf\" vorlexOutBoost=\"-inf\"/>");
    // Loaded into the module that already holds restored settings, so values that were kept can be
    // told from defaults.
    restored.setStateInformation (damaged.toRawUTF8(), (int) damaged.getNumBytesAsUTF8());
    EXPECT_EQ (restored.getInputGain(), source.getInputGain());
    EXPECT_EQ (restored.getOutputGain(), source.getOutputGain());
    EXPECT_EQ (restored.getCore (0).getAmount(), 0.6f);
}

namespace
{
/** Feeds consecutive blocks of one long signal to modules, so two modules can be compared on
    the same stretch of input. */
struct BlockFeed
{
    // An index must stay below 200, since block does no range check; the tests here reach 69 at
    // most.
    std::vector<float> signal = noise (200 * blockSize, 0.4f, 31);

    juce::AudioBuffer<float> block (int index) const
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, signal.data() + index * blockSize, blockSize);
        return buffer;
    }

    juce::AudioBuffer<float> process (Vorlex1Processor& module, int index) const
    {
        auto buffer = block (index);
        juce::MidiBuffer midi;
        module.processBlock (buffer, midi);
        return buffer;
    }
};

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (channel (a, ch) != channel (b, ch))
            return false;
    return true;
}

constexpr int blocksPerBypassFade = 19; // 0.05 s at 48 kHz is 18.75 blocks
} // namespace

TEST (Vorlex1Processor, FollowsTheCabinetsBypassAndKeepsItsStateWhenTheCabinetComesBack)
{
    const BlockFeed feed;
    auto cabinetBypass = std::make_shared<juce::AudioParameterBool> (juce::ParameterID { "cabBypass", 1 }, "Cabinet Bypass", false);

    PreparedModule prepared;
    auto& module = prepared.module;
    module.linkedBypassParameter = cabinetBypass;

    int block = 0;
    for (; block < 10; ++block)
        feed.process (module, block);

    // No cabinet: the drive fades out, is reset once faded, then passes its input.
    cabinetBypass->setValueNotifyingHost (1.0f);
    for (int end = block + blocksPerBypassFade + 2; block < end; ++block)
        feed.process (module, block);
    EXPECT_EQ (module.getCore (0).getStateValue(), 0.0f);
    EXPECT_TRUE (sameSamples (feed.process (module, block), feed.block (block)));
    ++block;

    // The cabinet comes back: from here on the drive must sound exactly like one that started
    // now, also after its fade-in has ended (a reset there would throw its state away: a click).
    cabinetBypass->setValueNotifyingHost (0.0f);
    // The reference begins at the block on which the cabinet returns, so both states start from
    // zero and see the same input.
    PreparedModule startedNow;
    for (int end = block + 2 * blocksPerBypassFade; block < end; ++block)
    {
        const auto output = feed.process (module, block);
        const auto reference = feed.process (startedNow.module, block);
        // The first 19 blocks are run but not compared, as the returning module is still fading in
        // and the reference is not. Blocks 51 to 69 have to match exactly.
        if (block >= end - blocksPerBypassFade)
            ASSERT_TRUE (sameSamples (output, reference)) << "block " << block;
    }
}

TEST (Vorlex1Processor, SkipGateFadesOutThenRestartsTheStateFromRest)
{
    const BlockFeed feed;
    // Declared before the module, which is given a pointer to it, so the flag outlives the module.
    std::atomic<bool> silentInput { false };

    Vorlex1Processor module;
    module.skipGateClosed = &silentInput;
    // Set before prepareToPlay. 0.1 s is 4800 samples or 37.5 blocks, which the 40 blocks fed
    // below cover.
    module.gateFadeSeconds = 0.1;
    module.prepareToPlay (rate, blockSize);

    int block = 0;
    for (; block < 10; ++block)
        feed.process (module, block);

    silentInput = true;
    for (int end = block + 40; block < end; ++block)
        feed.process (module, block);
    EXPECT_EQ (module.getCore (0).getStateValue(), 0.0f);
    EXPECT_EQ (module.getCore (1).getStateValue(), 0.0f);
    EXPECT_TRUE (sameSamples (feed.process (module, block), feed.block (block))); // skipped: passes through
    ++block;

    silentInput = false;
    PreparedModule startedNow;
    // Compared from the first block on: when the gate opens there is no fade-in, unlike the return
    // from bypass.
    for (int end = block + 5; block < end; ++block)
        ASSERT_TRUE (sameSamples (feed.process (module, block), feed.process (startedNow.module, block))) << "block " << block;
}

TEST (Vorlex1Processor, EqualChannelsRunThroughOneCoreWithTheSameBitsAsTwo)
{
    // Against a module that always runs both cores: equal channels, then (where asked) one
    // channel alone, then channels that differ, then equal ones again, then after a reset.
    for (const bool monoBlockWhileShared : { false, true })
    {
        PreparedModule shared, reference;
        reference.module.setChannelSharingAllowed (false);
        juce::MidiBuffer midi;

        // Takes the buffer by value and copies it before processing, because processBlock
        // overwrites its input.
        const auto expectSame = [&] (juce::AudioBuffer<float> input, const char* phase) {
            auto other = input;
            shared.module.processBlock (input, midi);
            reference.module.processBlock (other, midi);
            for (int ch = 0; ch < input.getNumChannels(); ++ch)
                EXPECT_EQ (channel (input, ch), channel (other, ch)) << phase << ", channel " << ch << ", mono block " << monoBlockWhileShared;
        };

        const auto block = [] (int channels, bool equal, juce::int64 seed) {
            juce::AudioBuffer<float> buffer (channels, blockSize);
            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, noise (blockSize, 0.8f, equal ? seed : seed + ch).data(), blockSize);
            return buffer;
        };

        for (int b = 0; b < 4; ++b)
            expectSame (block (2, true, b), "equal");
        EXPECT_TRUE (shared.module.areChannelsInStep());

        // While shared, one core stands for both channels. A mono block moves just the first
        // channel's state on, so the second channel must later resume from the state before that
        // block.
        if (monoBlockWhileShared)
            expectSame (block (1, true, 10), "one channel");

        for (int b = 0; b < 4; ++b)
            expectSame (block (2, false, 20 + b), "differing");
        EXPECT_FALSE (shared.module.areChannelsInStep());

        // Equal input does not make the states equal at once after different histories, so one
        // core's output cannot simply be copied to both channels here.
        for (int b = 0; b < 4; ++b)
            expectSame (block (2, true, 30 + b), "equal again");

        shared.module.reset();
        reference.module.reset();
        EXPECT_TRUE (shared.module.areChannelsInStep());
        for (int b = 0; b < 4; ++b)
            expectSame (block (2, true, 40 + b), "equal after a reset");
        // The first differing block after the reset makes the second channel part from the state
        // that both had shared until then.
        for (int b = 0; b < 2; ++b)
            expectSame (block (2, false, 50 + b), "differing after a reset");
    }
}
