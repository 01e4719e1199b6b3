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
#include "common/FuzzSupport.h"
#include "common/ProcessorTestSupport.h"

#ifdef TONEWICK_VST3_BUNDLE
 #include "common/BundleTestSupport.h"
#endif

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

using fuzz_support::environmentNumber;
using fuzz_support::Layout;
using fuzz_support::layouts;
using fuzz_support::runningCase;
using fuzz_support::setRunningCase;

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

/** Where two saved states differ: the root's attributes and children, and inside the product's
    own block, the developer trees' texts. */
juce::String describeDifference (const juce::MemoryBlock& expected, const juce::MemoryBlock& actual)
{
    const auto a = xmlOf (expected), b = xmlOf (actual);
    if (a == nullptr || b == nullptr)
        return "one of the states is not XML";

    juce::StringArray lines;
    for (int i = 0; i < juce::jmax (a->getNumAttributes(), b->getNumAttributes()); ++i)
    {
        const auto name = i < a->getNumAttributes() ? a->getAttributeName (i) : b->getAttributeName (i);
        if (name == "childState")
            continue;
        if (a->getStringAttribute (name) != b->getStringAttribute (name) || ! b->hasAttribute (name))
            lines.add ("attribute " + name + ": " + a->getStringAttribute (name).substring (0, 80) + " -> "
                       + b->getStringAttribute (name).substring (0, 80));
    }

    for (auto* child : a->getChildIterator())
    {
        const auto* other = b->getChildByName (child->getTagName());
        if (other == nullptr || ! other->isEquivalentTo (child, false))
            lines.add ("element " + child->getTagName() + ":\n" + child->toString().substring (0, 2000) + "\n-> "
                       + (other != nullptr ? other->toString().substring (0, 2000) : juce::String ("missing")));
    }

    juce::MemoryBlock childA, childB;
    childA.fromBase64Encoding (a->getStringAttribute ("childState"));
    childB.fromBase64Encoding (b->getStringAttribute ("childState"));
    if (childA != childB)
    {
        const auto treesOf = [] (const juce::MemoryBlock& block) {
            juce::StringArray trees;
            const auto* text = static_cast<const char*> (block.getData());
            for (size_t start = 0, i = 0; i <= block.getSize(); ++i)
                if (i == block.getSize() || text[i] == 0)
                {
                    trees.add (juce::String::fromUTF8 (text + start, (int) (i - start)));
                    start = i + 1;
                }
            return trees;
        };
        const auto treesA = treesOf (childA), treesB = treesOf (childB);
        for (int i = 0; i < juce::jmax (treesA.size(), treesB.size()); ++i)
            if (treesA[i] != treesB[i])
                lines.add ("developer tree " + juce::String (i) + ":\n" + treesA[i] + "\n-> " + treesB[i]);
    }

    return lines.joinIntoString ("\n");
}

/** A good state, loaded after whatever came before, gives back exactly itself. */
void expectRestoresCompletely (juce::AudioProcessor& processor, const juce::MemoryBlock& original, const juce::String& after)
{
    processor.setStateInformation (original.getData(), (int) original.getSize());
    const auto restored = stateOf (processor);
    EXPECT_TRUE (restored == original) << "the original state did not restore completely after " << after << ":\n"
                                       << describeDifference (original, restored);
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

    fuzz_support::reportRunningCaseOnDeath ("State fuzz");

    std::unique_ptr<TonewickProcessor> processor;
    juce::MemoryBlock originalState;
    int firstCaseOfInstance = 0;
    juce::AudioBuffer<float> buffer (2, blockSize);
    int ran = 0;

    // After an instance's cases, the state it started with restores byte for byte.
    const auto checkRestore = [&] (int lastCase) {
        if (processor != nullptr)
            expectRestoresCompletely (*processor, originalState,
                                      "cases " + juce::String (firstCaseOfInstance) + " to " + juce::String (lastCase));
    };

    for (int n = 0; n < caseCount; ++n)
    {
        if (onlyCase >= 0 && n != onlyCase)
            continue;

        if (processor == nullptr || n % casesPerInstance == 0)
        {
            checkRestore (n - 1);
            processor.reset();
            processor = makeProcessor (layouts[(size_t) (n / casesPerInstance) % std::size (layouts)]);
            originalState = stateOf (*processor);
            firstCaseOfInstance = n;
        }

        const auto fuzzed = mutator.makeCase (n);
        const auto caseStarted = std::chrono::steady_clock::now();
        setRunningCase ("seed " + std::to_string (runSeed) + ", " + fuzzed.description.toStdString());
        SCOPED_TRACE (runningCase);

        // Listing mode also tells whether the case changed the processor's state: a fuzzer whose
        // cases are all refused reaches nothing behind the first check.
        const auto before = verbose || fuzzed.mustChangeNothing ? stateOf (*processor) : juce::MemoryBlock();
        processor->setStateInformation (fuzzed.data.getData(), (int) fuzzed.data.getSize());
        const auto changedState = (verbose || fuzzed.mustChangeNothing) && stateOf (*processor) != before;
        ASSERT_FALSE (processor->isSuspended());
        ASSERT_FALSE (fuzzed.mustChangeNothing && changedState) << "a state that is not ours changed the processor";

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

    checkRestore (onlyCase >= 0 ? onlyCase : caseCount - 1);
    setRunningCase ("no case (after the last)");

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::cout << "[ fuzz     ] " << ran << " cases in " << seconds << " s" << std::endl;
}

#ifdef TONEWICK_VST3_BUNDLE
// The same through the built bundle, as a host sees it: the host's blob (JUCE's hosting XML with
// the component's bytes), the component's bytes (the processor's own and the framing JUCE's VST3
// wrapper adds around them) are damaged; afterwards the host's original blob restores byte for byte.
TEST (TonewickProcessorStateFuzz, DamagedHostBlobsThroughTheBundleLeaveTheOriginalRestorable)
{
    const auto runSeed = (std::uint64_t) environmentNumber ("TONEWICK_STATE_FUZZ_SEED", (std::int64_t) defaultRunSeed);
    // Each case sets a state through the bundle (about as costly as in-process): a quarter of the run.
    const auto caseCount = (int) juce::jmax<std::int64_t> (8, environmentNumber ("TONEWICK_STATE_FUZZ_CASES", defaultCaseCount) / 4);

    auto plugin = test_support::loadBundle (48000.0, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->setNonRealtime (true);
    plugin->prepareToPlay (48000.0, blockSize);

    // A state worth restoring: every parameter away from its default.
    std::mt19937 settings (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (auto* parameter : test_support::ownParameters (*plugin))
        parameter->setValueNotifyingHost (unit (settings));

    juce::MemoryBlock original;
    plugin->getStateInformation (original);
    const auto hostXml = xmlOf (original);
    ASSERT_NE (hostXml, nullptr);
    const auto* componentElement = hostXml->getChildByName ("IComponent");
    ASSERT_NE (componentElement, nullptr);
    juce::MemoryBlock componentBytes;
    ASSERT_TRUE (componentBytes.fromBase64Encoding (componentElement->getAllSubText()));

    // The component's bytes are the processor's state framed by the wrapper.
    const auto processorBytes = state_fuzz::StateMutator::bytesTheWrapperPassesOn (componentBytes);
    ASSERT_TRUE (processorBytes.has_value());
    ASSERT_NE (xmlOf (*processorBytes), nullptr);
    const auto framingStart = (int) processorBytes->getSize();

    const auto rewrapped = [&] (const juce::MemoryBlock& component) {
        auto xml = std::make_unique<juce::XmlElement> (*hostXml);
        auto* element = xml->getChildByName ("IComponent");
        element->deleteAllTextElements();
        element->addTextElement (component.toBase64Encoding());
        return test_support::binaryOf (*xml);
    };

    juce::AudioBuffer<float> buffer (test_support::numBufferChannels (*plugin), blockSize);

    for (int n = 0; n < caseCount; ++n)
    {
        std::mt19937_64 rng (runSeed * 0x9E3779B97F4A7C15ull + 0x40057ull * (std::uint64_t) (n + 1));
        std::uniform_int_distribution<int> kindOf (0, 2);
        juce::MemoryBlock blob;
        juce::String what;

        switch (kindOf (rng))
        {
            case 0:
            {
                // The host's blob itself: flipped bytes or a cut anywhere.
                blob = original;
                auto* bytes = static_cast<juce::uint8*> (blob.getData());
                std::uniform_int_distribution<int> position (0, (int) blob.getSize() - 1);
                if (std::uniform_int_distribution<int> (0, 1) (rng) == 0)
                {
                    for (int i = 0; i < 4; ++i)
                        bytes[position (rng)] ^= (juce::uint8) (1 + position (rng) % 255);
                    what = "host blob with 4 changed bytes";
                }
                else
                {
                    blob.setSize ((size_t) position (rng));
                    what = "host blob cut to " + juce::String ((int) blob.getSize()) + " bytes";
                }
                break;
            }
            case 1:
            {
                // The processor's own bytes inside the component's.
                auto component = componentBytes;
                auto* bytes = static_cast<juce::uint8*> (component.getData());
                std::uniform_int_distribution<int> position (8, framingStart - 2);
                for (int i = 0; i < 3; ++i)
                    bytes[position (rng)] = (juce::uint8) std::uniform_int_distribution<int> (0, 255) (rng);
                blob = rewrapped (component);
                what = "3 changed bytes in the processor's state";
                break;
            }
            default:
            {
                auto component = componentBytes;
                what = "wrapper framing: " + state_fuzz::StateMutator::damageFraming (rng, component, framingStart);
                blob = rewrapped (component);
                break;
            }
        }

        SCOPED_TRACE ("host case " + std::to_string (n) + ": " + what.toStdString());
        plugin->setStateInformation (blob.getData(), (int) blob.getSize());

        std::mt19937 noiseRng ((unsigned) n);
        test_support::fillNoise (buffer, blockSize, noiseRng);
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        ASSERT_EQ (test_support::countBadSamples (buffer, plugin->getTotalNumOutputChannels(), blockSize), 0);
    }

    plugin->setStateInformation (original.getData(), (int) original.getSize());
    juce::MemoryBlock restored;
    plugin->getStateInformation (restored);
    ASSERT_TRUE (restored == original) << "the host's original blob did not restore completely after " << caseCount << " cases";

    // Inside it, the processor's own state is the same too.
    juce::MemoryBlock restoredComponent;
    ASSERT_TRUE (restoredComponent.fromBase64Encoding (xmlOf (restored)->getChildByName ("IComponent")->getAllSubText()));
    const auto restoredProcessor = state_fuzz::StateMutator::bytesTheWrapperPassesOn (restoredComponent);
    ASSERT_TRUE (restoredProcessor.has_value());
    EXPECT_TRUE (*restoredProcessor == *processorBytes) << describeDifference (*processorBytes, *restoredProcessor);
}
#endif
