// Feeds TonewickProcessor::setStateInformation thousands of damaged and hostile states made from
// real saved ones, and checks after each that the processor still plays finite audio and saves a
// state it can load again. Built and run under AddressSanitizer and UndefinedBehaviorSanitizer in
// CI (build-asan), where a crash, an out-of-bounds read, undefined behaviour or a leak fails it.
//
// The run is reproducible: TONEWICK_STATE_FUZZ_SEED picks the run (the default is fixed),
// TONEWICK_STATE_FUZZ_CASES the number of cases, and TONEWICK_STATE_FUZZ_CASE=<n> replays case n
// alone on a fresh processor; TONEWICK_STATE_FUZZ_VERBOSE=1 lists every case with its time.
// A failure names its case and what was done to the state.

#include <gtest/gtest.h>

#include "StateMutator.h"
#include "TonewickProcessor.h"
#include "common/ProcessorTestSupport.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>

namespace
{
using test_support::stateOf;
using test_support::xmlOf;

constexpr std::uint64_t defaultRunSeed = 0x5eedf00d;
// A state that reaches the graph builds a second set of modules, neural models and reverb
// engines included (about 50 ms in a Release build, 130 ms under AddressSanitizer): the default
// run stays within seconds; CI's sanitizer job and longer runs set the count.
constexpr int defaultCaseCount = 100;
// The processor is heavy to build: a few instances share the run, each in its own bus layout.
constexpr int casesPerInstance = 25;
constexpr int blockSize = 256;
constexpr int blocksPerCase = 2;

std::int64_t environmentNumber (const char* name, std::int64_t fallback)
{
    if (const auto* text = std::getenv (name); text != nullptr && *text != 0)
        return juce::String (text).getLargeIntValue();
    return fallback;
}

struct Layout
{
    const char* name;
    int inputs, outputs;
    bool mono;
};

const Layout layouts[] = {
    { "stereo", 2, 2, false },
    { "mono", 1, 1, true },
    { "mono to stereo", 1, 2, false },
    { "stereo input in mono mode", 2, 2, true },
};

juce::AudioProcessor::BusesLayout busesOf (const Layout& layout)
{
    return test_support::layoutOf (layout.inputs, layout.outputs);
}

std::unique_ptr<TonewickProcessor> makeProcessor (const Layout& layout)
{
    auto processor = std::make_unique<TonewickProcessor>();
    EXPECT_TRUE (processor->setBusesLayout (busesOf (layout))) << layout.name;
    processor->setMonoOn (layout.mono);
    processor->prepareToPlay (48000.0, blockSize);
    return processor;
}

const juce::Array<juce::AudioProcessorParameter*>& parametersOf (juce::AudioProcessor& processor)
{
    return processor.getParameters();
}

/** Real states, saved by the processor itself in several settings: whatever it writes today is
    what the fuzzer starts from. */
std::vector<juce::MemoryBlock> saveSeedStates()
{
    std::vector<juce::MemoryBlock> states;
    TonewickProcessor processor;

    for (const auto& layout : layouts)
    {
        processor.setBusesLayout (busesOf (layout));
        processor.setMonoOn (layout.mono);
        processor.prepareToPlay (48000.0, blockSize);
        states.push_back (stateOf (processor));
    }

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (const auto setting : { -1.0f, 0.0f, 1.0f })
    {
        for (auto* parameter : parametersOf (processor))
            parameter->setValueNotifyingHost (setting < 0.0f ? unit (rng) : setting);

        processor.setUltraQualityOn (setting != 0.0f);
        states.push_back (stateOf (processor));
    }

    return states;
}

/** Plays blocks of noise; returns where the first sample that is not finite came out, or an
    empty string. */
juce::String firstNonFiniteOutput (TonewickProcessor& processor, juce::AudioBuffer<float>& buffer, std::mt19937& rng)
{
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    juce::MidiBuffer midi;

    for (int block = 0; block < blocksPerCase; ++block)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, noise (rng));

        processor.processBlock (buffer, midi);

        for (int c = 0; c < processor.getTotalNumOutputChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return "block " + juce::String (block) + ", channel " + juce::String (c) + ", sample " + juce::String (i)
                           + ": " + juce::String (buffer.getSample (c, i));
    }

    return {};
}

// AddressSanitizer and UndefinedBehaviorSanitizer end the program without unwinding, so the
// test's own trace is lost: this names the case that was running.
extern "C" void __sanitizer_set_death_callback (void (*) (void)) __attribute__ ((weak));
std::string runningCase;

void printRunningCase()
{
    std::fprintf (stderr, "State fuzz stopped in %s\n", runningCase.c_str());
}

/** A folder of its own under the system's temporary folder, removed with everything in it. */
struct ScratchFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tonewick-state-fuzz", {});
    ~ScratchFolder() { folder.deleteRecursively(); }
};
} // namespace

TEST (TonewickProcessorStateFuzz, HostileStatesLeaveTheProcessorPlayingFiniteAudio)
{
    const auto runSeed = (std::uint64_t) environmentNumber ("TONEWICK_STATE_FUZZ_SEED", (std::int64_t) defaultRunSeed);
    const auto caseCount = (int) environmentNumber ("TONEWICK_STATE_FUZZ_CASES", defaultCaseCount);
    const auto onlyCase = (int) environmentNumber ("TONEWICK_STATE_FUZZ_CASE", -1);
    const auto verbose = environmentNumber ("TONEWICK_STATE_FUZZ_VERBOSE", 0) != 0;

    const ScratchFolder scratch;
    const state_fuzz::StateMutator mutator (saveSeedStates(), runSeed, scratch.folder);

    std::cout << "[ fuzz     ] seed " << runSeed << ", " << caseCount << " cases" << std::endl;
    const auto started = std::chrono::steady_clock::now();

    if (__sanitizer_set_death_callback != nullptr)
        __sanitizer_set_death_callback (printRunningCase);

    std::unique_ptr<TonewickProcessor> processor;
    juce::AudioBuffer<float> buffer (2, blockSize);
    int ran = 0;

    for (int n = 0; n < caseCount; ++n)
    {
        if (onlyCase >= 0 && n != onlyCase)
            continue;

        if (processor == nullptr || n % casesPerInstance == 0)
        {
            processor.reset();
            processor = makeProcessor (layouts[(size_t) (n / casesPerInstance) % std::size (layouts)]);
        }

        const auto fuzzed = mutator.makeCase (n);
        const auto caseStarted = std::chrono::steady_clock::now();
        runningCase = "seed " + std::to_string (runSeed) + ", " + fuzzed.description.toStdString();
        SCOPED_TRACE (runningCase);

        // Listing mode also tells whether the case changed the processor's state: a fuzzer whose
        // cases are all refused reaches nothing behind the first check.
        const auto before = verbose ? stateOf (*processor) : juce::MemoryBlock();
        processor->setStateInformation (fuzzed.data.getData(), (int) fuzzed.data.getSize());
        const auto changedState = verbose && stateOf (*processor) != before;
        ASSERT_FALSE (processor->isSuspended());

        std::mt19937 noiseRng ((unsigned) n);
        const auto nonFinite = firstNonFiniteOutput (*processor, buffer, noiseRng);
        ASSERT_TRUE (nonFinite.isEmpty()) << nonFinite;

        // Whatever was accepted must come out as a state that loads to the same state again.
        if (n % 16 == 0)
        {
            const auto saved = stateOf (*processor);
            processor->setStateInformation (saved.getData(), (int) saved.getSize());
            ASSERT_FALSE (processor->isSuspended());
            const auto savedAgain = stateOf (*processor);
            ASSERT_TRUE (saved == savedAgain) << "state changed on a reload:\n"
                                              << xmlOf (saved)->toString()
                                              << "\n----\n"
                                              << xmlOf (savedAgain)->toString();
        }

        if (verbose)
            std::cout << std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - caseStarted).count()
                      << " ms, " << (changedState ? "changed" : "unchanged") << ": " << runningCase << std::endl;

        ++ran;
    }

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::cout << "[ fuzz     ] " << ran << " cases in " << seconds << " s" << std::endl;
}
