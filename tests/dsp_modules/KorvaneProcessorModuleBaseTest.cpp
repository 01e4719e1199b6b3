/*
 * Drives a minimal module through the bypass, skip and state handling of its base class. The
 * module turns any input into a constant 0.25 while the input is a constant 1.0, so each output
 * sample shows how much wet and dry signal it holds. The helpers run one block or a whole fade and
 * report the output with the number of DSP calls and resets made meanwhile. Fades advance with the
 * samples processed, so the order and number of blocks run before a check matter.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "KX_dsp_modules/module_base/KorvaneProcessorModuleBase.h"

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
// Must follow sampleRate by hand: the runFade loop and the expected ramp values both rest on it.
constexpr int fadeSamples = 2205; // floor (44100 x 0.05)
constexpr float dryLevel = 1.0f;
constexpr float wetLevel = 0.25f;

/** A module whose DSP replaces every sample by wetLevel, counting its calls and resets. */
class ConstantModule : public KorvaneProcessorModuleBase
{
public:
    // The effect type decides what a bypassed module gives out: insert passes the input, wetOnly
    // gives silence.
    explicit ConstantModule (EffectType type = EffectType::insert)
        : KorvaneProcessorModuleBase ("TestModule", 0,
                                      BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                       .withOutput ("Out", juce::AudioChannelSet::stereo())),
          effectType (type)
    {
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // The base decides whether the lambda runs at all, so processCalls shows whether a block
        // was processed or skipped. Filling ignores the input, which keeps the wet level at 0.25
        // whatever came in.
        processWithBypassChecks (effectType, buffer, [this] (juce::AudioBuffer<float>& b)
        {
            ++processCalls;
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (b.getWritePointer (ch), wetLevel, b.getNumSamples());
        });
    }

    // Only counts; there is no DSP state to clear, so a reset shows up in the counter and not in
    // the sound.
    void reset() override { ++resetCalls; }

    void setBypass (bool on) { bypassParameter->setValueNotifyingHost (on ? 1.0f : 0.0f); }

    EffectType effectType;
    int processCalls = 0;
    int resetCalls = 0;
};

struct BlockResult
{
    std::vector<float> left;
    int processCalls;
    int resetCalls;
};

BlockResult runBlock (ConstantModule& module, int numSamples = blockSize, float input = dryLevel)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), input, numSamples);

    juce::MidiBuffer midi;
    // The counters run for the module's whole life. Taking differences keeps resets and calls made
    // earlier out of this block's result.
    const auto callsBefore = module.processCalls, resetsBefore = module.resetCalls;
    module.processBlock (buffer, midi);

    // Both channels always carry the same signal here.
    for (int i = 0; i < numSamples; ++i)
        EXPECT_FLOAT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));

    const auto* left = buffer.getReadPointer (0);
    // The samples are copied because the buffer ends with this function.
    return { { left, left + numSamples }, module.processCalls - callsBefore, module.resetCalls - resetsBefore };
}

/** Runs blocks until the cross-fade has ended; returns the concatenated output. */
std::vector<float> runFade (ConstantModule& module, int& resetsDuringFade)
{
    std::vector<float> output;
    resetsDuringFade = 0;
    // Whole blocks only: 2205 samples need five blocks of 512, so the output has 2560 samples and
    // the last 355 lie after the fade. Callers use that tail to check the settled level.
    while ((int) output.size() < fadeSamples)
    {
        auto block = runBlock (module);
        // The DSP must run in each block of a fade, in either direction, since the wet part is
        // still heard.
        EXPECT_EQ (block.processCalls, 1);
        resetsDuringFade += block.resetCalls;
        output.insert (output.end(), block.left.begin(), block.left.end());
    }
    return output;
}
} // namespace

TEST (KorvaneProcessorModuleBase, BypassCrossFadesLinearlyAndResetsOnlyWhenFadedOut)
{
    ConstantModule module;
    module.prepareToPlay (sampleRate, blockSize);

    // Active: only the module runs.
    auto active = runBlock (module);
    EXPECT_EQ (active.processCalls, 1);
    EXPECT_EQ (active.resetCalls, 0);
    EXPECT_FLOAT_EQ (active.left.front(), wetLevel);

    // Fading out: wet (1 - t) + dry t, t rising linearly over the fade.
    module.setBypass (true);
    int resets = 0;
    auto fadeOut = runFade (module, resets);
    // One reset over the whole fade: with none, old state would sound again on return; with more,
    // the reset would be repeated needlessly.
    EXPECT_EQ (resets, 1);
    for (int n = 0; n < fadeSamples; n += 97)
    {
        // The ramp steps before its first sample, so sample 0 has t = 1/2205 and sample 2204 has t
        // = 1. At n = 97, t = 98/2205 = 0.0444 and the fade-out gives 0.25 x 0.9556 + 0.0444 =
        // 0.2833.
        const auto t = (float) (n + 1) / (float) fadeSamples;
        EXPECT_NEAR (fadeOut[(size_t) n], wetLevel * (1.0f - t) + dryLevel * t, 1.0e-4f) << "sample " << n;
    }
    // Covers samples 2205 to 2559, the rest of the fifth block.
    for (size_t n = fadeSamples; n < fadeOut.size(); ++n)
        EXPECT_FLOAT_EQ (fadeOut[n], dryLevel) << "after the fade the dry input passes";

    // Bypassed: nothing runs, an insert module passes its input unchanged.
    auto bypassed = runBlock (module);
    EXPECT_EQ (bypassed.processCalls, 0);
    EXPECT_EQ (bypassed.resetCalls, 0);
    EXPECT_FLOAT_EQ (bypassed.left.back(), dryLevel);

    // Fading in: the mirror fade; the state built up while fading in is kept.
    module.setBypass (false);
    auto fadeIn = runFade (module, resets);
    // A reset here would throw away the state that the module has just built up from live input.
    EXPECT_EQ (resets, 0);
    for (int n = 0; n < fadeSamples; n += 97)
    {
        const auto t = (float) (n + 1) / (float) fadeSamples;
        EXPECT_NEAR (fadeIn[(size_t) n], dryLevel * (1.0f - t) + wetLevel * t, 1.0e-4f) << "sample " << n;
    }

    auto activeAgain = runBlock (module);
    EXPECT_EQ (activeAgain.processCalls, 1);
    EXPECT_EQ (activeAgain.resetCalls, 0);
    EXPECT_FLOAT_EQ (activeAgain.left.back(), wetLevel);
}

TEST (KorvaneProcessorModuleBase, WetOnlyModuleFadesToSilenceAndStaysSilentWhileBypassed)
{
    ConstantModule module (KorvaneProcessorModuleBase::EffectType::wetOnly);
    module.prepareToPlay (sampleRate, blockSize);

    module.setBypass (true);
    int resets = 0;
    auto fadeOut = runFade (module, resets);
    EXPECT_EQ (resets, 1);
    // No dry part is added for a wet-only module: sample 1000 is 0.25 x (1 - 1001/2205) = 0.1365,
    // where an insert would be at 0.5905.
    EXPECT_NEAR (fadeOut[1000], wetLevel * (1.0f - 1001.0f / fadeSamples), 1.0e-4f);

    auto bypassed = runBlock (module);
    EXPECT_EQ (bypassed.processCalls, 0);
    // Compared exactly, as bypassed output has to be true zeros and not a small remainder.
    for (auto sample : bypassed.left)
        ASSERT_EQ (sample, 0.0f);
}

TEST (KorvaneProcessorModuleBase, BypassChangedBeforePrepareTakesEffectWithoutAFade)
{
    ConstantModule module;
    // The order is the point of the test: the bypass is set before prepareToPlay, so the very
    // first sample is already dry and the DSP is not called once.
    module.setBypass (true);
    module.prepareToPlay (sampleRate, blockSize);

    auto block = runBlock (module);
    EXPECT_EQ (block.processCalls, 0);
    EXPECT_FLOAT_EQ (block.left.front(), dryLevel);
}

TEST (KorvaneProcessorModuleBase, SkipGateFadesOutResetsOnceThenSkipsAndReturnsAtFullLevel)
{
    struct Case
    {
        double fadeSeconds;
        // Must equal fadeSeconds x 44100: 0.1 s gives 4410 samples.
        int fadeLength; // samples
    };

    for (const auto& c : { Case { 0.0, 0 }, Case { 0.1, 4410 } })
    {
        SCOPED_TRACE (c.fadeSeconds);
        // The module keeps only the address, so the flag is declared first and outlives it.
        std::atomic<bool> skip { false };
        ConstantModule module;
        module.skipGateClosed = &skip;
        // Set before prepareToPlay, while no block has run yet.
        module.gateFadeSeconds = c.fadeSeconds;
        module.prepareToPlay (sampleRate, blockSize);

        // One ordinary block first, so that the gate closes on a module that is running.
        runBlock (module);
        skip = true;

        std::vector<float> output;
        int resets = 0, processedBlocks = 0;
        for (int block = 0; block < 12; ++block)
        {
            auto result = runBlock (module);
            resets += result.resetCalls;
            processedBlocks += result.processCalls;
            output.insert (output.end(), result.left.begin(), result.left.end());
        }

        // Rounds up, because the block in which the fade ends still needs the DSP: (4410 + 511) /
        // 512 = 9 of the 12 blocks. Without a fade, 511 / 512 = 0, so the first block after the
        // flag is set is already skipped.
        const auto expectedBlocks = (c.fadeLength + blockSize - 1) / blockSize;
        EXPECT_EQ (processedBlocks, expectedBlocks);
        // The reset belongs to the end of the fade; with a zero fade length none is made.
        EXPECT_EQ (resets, c.fadeLength > 0 ? 1 : 0);

        // Unlike a bypass of an insert module, this fade goes to silence with no dry signal mixed
        // in: n = 101 gives 0.25 x (1 - 102/4410) = 0.2442. The dry input comes only once the fade
        // is over.
        for (int n = 0; n < c.fadeLength; n += 101)
            EXPECT_NEAR (output[(size_t) n], wetLevel * (1.0f - (float) (n + 1) / (float) c.fadeLength), 1.0e-4f);

        // Skipped insert module: the input passes unprocessed.
        EXPECT_FLOAT_EQ (output.back(), dryLevel);

        skip = false;
        auto back = runBlock (module);
        EXPECT_EQ (back.processCalls, 1);
        EXPECT_FLOAT_EQ (back.left.front(), wetLevel) << "no fade-in";
    }
}

TEST (KorvaneProcessorModuleBase, LinkedBypassFollowsItsOwnerAndStartsTheFadeInTheSameBlock)
{
    ConstantModule module;
    module.prepareToPlay (sampleRate, blockSize);

    auto leader = std::make_shared<juce::AudioParameterBool> (juce::ParameterID { "bypass", 0 }, "Bypass", false);
    // The link does not keep the leader alive, which is what lets the reset further down end it.
    module.linkedBypassParameter = leader;
    leader->setValueNotifyingHost (1.0f);

    auto block = runBlock (module);
    EXPECT_TRUE (static_cast<juce::AudioParameterBool*> (module.getBypassParameter())->get());
    EXPECT_EQ (block.processCalls, 1);
    // The first step is 0.75/2205 = 0.00034, well above the tolerance, so a fade starting one
    // block late would fail here.
    EXPECT_NEAR (block.left[0], wetLevel + (dryLevel - wetLevel) / fadeSamples, 1.0e-5f);

    // Once the leader is gone the link is ignored.
    leader.reset();
    module.setBypass (false);
    EXPECT_NO_FATAL_FAILURE (runBlock (module));
    // A link still in force would have put the parameter back to the leader's true.
    EXPECT_FALSE (static_cast<juce::AudioParameterBool*> (module.getBypassParameter())->get());
}

TEST (KorvaneProcessorModuleBase, StateRoundTripsAndAnUnreadableStateKeepsTheSettings)
{
    ConstantModule source;
    source.getModuleTree().setProperty ("drive", 0.75, nullptr);
    source.getModuleTree().setProperty ("voice", "bright", nullptr);

    juce::MemoryBlock state;
    source.getStateInformation (state);
    // The state is plain XML text from its first byte, with no binary header in front.
    EXPECT_TRUE (state.toString().startsWith ("<?xml"));

    ConstantModule restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (restored.getModuleTree().isEquivalentTo (source.getModuleTree()));

    const char garbage[] = "not a module state";
    // Minus one leaves out the terminating zero, so the reader gets only the length it is told.
    restored.setStateInformation (garbage, (int) sizeof (garbage) - 1);
    restored.setStateInformation (nullptr, 0);

    // Cut short after the module's own tag, or inside its children: nothing is taken.
    for (const char* cut : { "<TestModule drive=", "<TestModule drive=\"0.1\"", "<TestModule drive=\"0.1\"><child/>" })
        restored.setStateInformation (cut, (int) std::strlen (cut));
    // The cut texts carry drive 0.1, so a partly accepted state would show here as something other
    // than 0.75.
    EXPECT_DOUBLE_EQ ((double) restored.getModuleTree()["drive"], 0.75);
    EXPECT_EQ (restored.getModuleTree()["voice"].toString(), "bright");
}

TEST (KorvaneProcessorModuleBase, OversizedBlockDuringAFadeIsProcessedWithoutTheDryPath)
{
    ConstantModule module;
    module.prepareToPlay (sampleRate, blockSize);
    module.setBypass (true);

    // 512 rounds up to a 512-sample ring: a 600-sample block cannot be stored.
    auto block = runBlock (module, 600);
    EXPECT_EQ (block.processCalls, 1);
    // Wet alone gives 0.25 x (1 - 1/2205) = 0.24989; with the dry part it would be 0.25034, far
    // outside the tolerance.
    EXPECT_NEAR (block.left[0], wetLevel * (1.0f - 1.0f / fadeSamples), 1.0e-5f) << "wet path only";
}
