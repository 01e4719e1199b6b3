// The product processor's block path, once prepared, neither allocates nor locks on the audio
// thread: in every bus layout and sample rate, at every block length up to the prepared maximum,
// with every host parameter moving every block, the power switch fading and fully off, the host's
// own bypass, and silence long enough for the skip gate to close, then sound again.
//
// Two things are JUCE's own and are accounted for rather than hidden:
// - juce::AudioProcessorGraph (7.0.5) takes each node's callback lock around that node's
//   processBlock. Those mutexes are allowed by identity and counted apart.
// - The graph resizes its output buffer whenever a block's length or channel count differs from
//   the previous block's, which allocates. Each run plays its first block of a new length
//   uncounted; VaryingBlockLengths pins down exactly how much that costs.
// Parameter changes go through JUCE's own listener calls, which lock their listener lists: those
// locks are tolerated there, and our listener callbacks are then called once more directly, where
// they must neither allocate nor lock.
#include <gtest/gtest.h>

#include "TonewickProcessor.h"
#include "common/AllocationCounter.h"
#include "common/LogCapture.h"
#include "common/ProcessorTestSupport.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using test_support::AllocationCounter;

namespace
{
constexpr int preparedMaximum = 1024;

struct Layout
{
    const char* name;
    int inputs, outputs;
    bool monoInput;
};

constexpr Layout layouts[] = {
    { "mono", 1, 1, true },
    { "stereo", 2, 2, false },
    { "mono to stereo", 1, 2, false },
    { "stereo host in mono input mode", 2, 2, true },
};

constexpr double sampleRates[] = { 44100.0, 48000.0, 96000.0 };

/** One stretch of host blocks of one length. */
struct Session
{
    int blockSize;
    double seconds;
    bool changesCabinet = false; // the editor's choice every 50 ms: each cabinet, none, the custom slot
};

// The prepared maximum and the short 64-sample blocks carry the whole story below (power fade,
// off, host bypass, on; silence; sound again); 512 only its first part, and one-sample blocks
// only the shortest block path, briefly, as every block costs the whole graph.
constexpr Session sessions[] = { { preparedMaximum, 0.45 }, { 512, 0.2 }, { 64, 0.45 }, { 1, 0.005 } };

// The story in seconds of audio from a session's start.
constexpr double powerTogglesUntil = 0.1; // the switch flips every block
constexpr double powerOffUntil = 0.15;    // off long enough for the 15 ms fade to end
constexpr double hostBypassUntil = 0.18;  // then the host's own bypass, processBlockBypassed
constexpr double silenceFrom = 0.2;       // the skip gate, shortened below, closes within 80 ms
constexpr double silenceUntil = 0.32;
constexpr double soundAgainCheckedFrom = silenceUntil + 0.05;

/** The processor as a host holds it: bus layout set, then prepared (again for each new rate). */
struct PreparedProcessor
{
    PreparedProcessor (const Layout& layout, double rate, int maximumBlock)
    {
        EXPECT_TRUE (processor.setBusesLayout (test_support::layoutOf (layout.inputs, layout.outputs)));
        processor.setMonoOn (layout.monoInput);
        prepare (rate, maximumBlock);

        for (auto* parameter : static_cast<juce::AudioProcessor&> (processor).getParameters())
        {
            auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
            if (withId != nullptr && withId->paramID == PLUGIN_BYPASS_INVERSE_ID.getParamID())
                power = parameter;
            else
                others.push_back (parameter);
        }
    }

    void prepare (double rate, int maximumBlock)
    {
        processor.releaseResources();
        processor.prepareToPlay (rate, maximumBlock);

        // The edition's skip gate waits 14 s before it closes; the paths matter here, not the
        // timing, so it closes within 80 ms of silence instead.
        auto& skipGate = processor.skipGate;
        skipGate.setHoldMs (50.0f);
        skipGate.setReleaseMs (10.0f);
        skipGate.envelope.holdMs = 10.0f;
        skipGate.envelope.holdSamples = (int) (skipGate.envelope.sampleRate * 0.01);
    }

    /** Every node's callback lock, which JUCE's graph takes around the node's processBlock. */
    void allowGraphNodeLocks (AllocationCounter& counter)
    {
        for (auto* node : processor.getGraph().graph.getNodes())
            counter.allowLock (&node->getProcessor()->getCallbackLock());
    }

    TonewickProcessor processor;
    juce::AudioProcessorParameter* power = nullptr;
    std::vector<juce::AudioProcessorParameter*> others;
};

/** Host automation: the value changes and JUCE tells the listeners, on the audio thread. */
void automate (juce::AudioProcessorParameter& parameter, float normalised)
{
    if (parameter.getValue() != normalised)
        parameter.setValueNotifyingHost (normalised);
}

/** What JUCE's listener calls reach of ours, called directly: the processor's parameter
    callback and its parameter-tree callback. */
void callOurListeners (TonewickProcessor& processor, juce::AudioProcessorParameter& parameter)
{
    processor.parameterValueChanged (parameter.getParameterIndex(), parameter.getValue());

    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter))
        processor.parameterChanged (ranged->paramID, ranged->convertFrom0to1 (ranged->getValue()));
}

/** A value every block that differs from the last one: discrete parameters step through their
    values, continuous ones sweep their whole range. */
float movingValue (const juce::AudioProcessorParameter& parameter, int block, int index)
{
    const auto steps = parameter.getNumSteps();

    if (parameter.isDiscrete() || parameter.isBoolean() || steps < 100)
        return (float) ((block + index) % juce::jmax (2, steps)) / (float) juce::jmax (1, steps - 1);

    return 0.5f + 0.5f * std::sin (0.37f * (float) block + (float) index);
}

void fillGuitarLike (juce::AudioBuffer<float>& buffer, int numSamples, long long firstSample, double rate, bool silent)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = (double) (firstSample + i) / rate;
            samples[i] = silent ? 0.0f : (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t + channel)
                                                  + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 331.0 * t));
        }
    }
}

struct SessionResult
{
    AllocationCounter::Tally counted;
    long blocks = 0;
    bool skipGateClosedInSilence = false, skipGateOpenAfter = false, finite = true;
};

/** Plays one session on a thread of its own, the host's audio thread, and counts there. */
SessionResult playSession (PreparedProcessor& prepared, const Session& session, double rate)
{
    SessionResult result;
    auto& processor = prepared.processor;

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (test_support::numBufferChannels (processor), session.blockSize);
        juce::MidiBuffer midi;
        const auto totalBlocks = juce::jmax (2, (int) (session.seconds * rate / session.blockSize));

        AllocationCounter counter;
        prepared.allowGraphNodeLocks (counter);

        for (int block = 0; block < totalBlocks; ++block)
        {
            const auto firstSample = (long long) block * session.blockSize;
            const auto t = (double) firstSample / rate;

            if (session.changesCabinet)
                processor.cabIrValue = (int) (t / 0.05) % 5;

            counter.tolerateLocks (true);
            const auto powerOn = t < powerTogglesUntil ? block % 2 == 0 : t >= powerOffUntil;
            automate (*prepared.power, powerOn ? 1.0f : 0.0f);

            for (size_t k = 0; k < prepared.others.size(); ++k)
                automate (*prepared.others[k], movingValue (*prepared.others[k], block, (int) k));
            counter.tolerateLocks (false);

            callOurListeners (processor, *prepared.power);
            for (auto* parameter : prepared.others)
                callOurListeners (processor, *parameter);

            const auto silent = t >= silenceFrom && t < silenceUntil;
            fillGuitarLike (buffer, session.blockSize, firstSample, rate, silent);

            // JUCE's graph resizes its output buffer for a new block length: the first block of
            // the session is not counted.
            if (block == 0)
                counter.pause();

            if (t >= powerOffUntil && t < hostBypassUntil)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);

            if (block == 0)
                counter.resume();

            const auto closed = processor.skipGateClosedFlag.load();
            result.skipGateClosedInSilence |= silent && closed;
            result.skipGateOpenAfter |= t >= soundAgainCheckedFrom && ! closed;
            result.finite &= std::isfinite (buffer.getMagnitude (0, session.blockSize));
            ++result.blocks;
        }

        result.counted = counter.stop();
    });

    audio.join();
    return result;
}

/** No lock, and at most `limit` allocations, all of them in JUCE's graph resizing its buffer. */
void expectOnlyGraphAllocations (const AllocationCounter::Tally& counted, long limit)
{
    EXPECT_EQ (counted.locks, 0) << counted.firstOffence;
    EXPECT_LE (counted.allocations, limit) << counted.firstOffence;

    if (counted.allocations > 0)
        EXPECT_NE (counted.firstOffence.find ("juce::GraphRenderSequence<float>::perform"), std::string::npos) << counted.firstOffence;
}
} // namespace

using TonewickProcessorRealtimeSafety = ::testing::TestWithParam<Layout>;

TEST_P (TonewickProcessorRealtimeSafety, NoAllocationOrLockAtAnyRateAndBlockLength)
{
    const auto& layout = GetParam();

    PreparedProcessor prepared (layout, sampleRates[0], preparedMaximum);
    ASSERT_NE (prepared.power, nullptr);
    ASSERT_GT (prepared.others.size(), 10u);

    for (const auto rate : sampleRates)
    {
        prepared.prepare (rate, preparedMaximum);

        for (const auto& session : sessions)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (session.blockSize));
            const auto result = playSession (prepared, session, rate);

            EXPECT_EQ (result.counted.allocations, 0) << "first offence: " << result.counted.firstOffence;
            EXPECT_EQ (result.counted.locks, 0) << "first offence: " << result.counted.firstOffence;
            EXPECT_TRUE (result.finite);

            if (session.seconds > soundAgainCheckedFrom + 0.03)
            {
                EXPECT_TRUE (result.skipGateClosedInSilence) << "the silence was too short to test the skip gate";
                EXPECT_TRUE (result.skipGateOpenAfter);
            }

            // JUCE's per-node callback locks were seen, so the allowance is not vacuous.
            EXPECT_GT (result.counted.toleratedLocks, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (BusLayouts, TonewickProcessorRealtimeSafety, ::testing::ValuesIn (layouts),
                          [] (const ::testing::TestParamInfo<Layout>& info) {
                              auto name = juce::String (info.param.name).replaceCharacter (' ', '_');
                              return name.toStdString();
                          });

// The editor's cabinet choice reaches the cabinet module on the audio thread, in the block path.
// The cabinet-changed hook must not ask JUCE whether it runs on the message thread in a way that
// locks (MessageManager::isThisTheMessageThread takes a mutex in JUCE 7.0.5).
TEST (TonewickProcessorCabinetChoice, HandedOverOnTheAudioThreadWithoutLockOrAllocation)
{
    for (const auto& layout : { layouts[0], layouts[1] })
    {
        SCOPED_TRACE (layout.name);
        PreparedProcessor prepared (layout, 48000.0, 256);
        const auto result = playSession (prepared, { 256, 0.3, true }, 48000.0);

        EXPECT_EQ (result.counted.allocations, 0) << "first offence: " << result.counted.firstOffence;
        EXPECT_EQ (result.counted.locks, 0) << "first offence: " << result.counted.firstOffence;
        EXPECT_TRUE (result.finite);
    }
}

// Hosts may change the block length from one block to the next (and a block longer than prepared
// is played in prepared-size slices). JUCE 7.0.5's graph then resizes its output buffer: one
// allocation for each change of slice length, nothing more, none in our code, and none at all
// while the host sends full blocks from the start.
TEST (TonewickProcessorVaryingBlockLengths, AllocateOnlyInJucesGraphOncePerLengthChange)
{
    constexpr int prepared = 512;
    const std::vector<int> hostBlocks { 512, 512, 300, 300, 512, 64, 1, 1, 511, 1500, 1500, 512, 97 };

    std::vector<int> sliceLengths { prepared }; // where preparation leaves the graph
    for (const auto length : hostBlocks)
        for (int start = 0; start < length; start += prepared)
            sliceLengths.push_back (juce::jmin (prepared, length - start));

    long expectedChanges = 0;
    for (size_t i = 1; i < sliceLengths.size(); ++i)
        expectedChanges += sliceLengths[i] != sliceLengths[i - 1] ? 1 : 0;

    PreparedProcessor setUp (layouts[1], 48000.0, prepared);
    auto& processor = setUp.processor;
    AllocationCounter::Tally counted;

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 1500);
        juce::MidiBuffer midi;
        long long position = 0;

        // Counted from the very first block: preparation leaves the graph settled at the
        // prepared length, so full blocks never allocate.
        AllocationCounter counter;
        setUp.allowGraphNodeLocks (counter);

        for (const auto length : hostBlocks)
        {
            fillGuitarLike (buffer, length, position, 48000.0, false);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, length);
            processor.processBlock (block, midi);
            position += length;
        }

        counted = counter.stop();
    });
    audio.join();

    expectOnlyGraphAllocations (counted, expectedChanges);
}

// A rewiring while the audio plays (the editor's mono/stereo switch, a state load) hands the
// audio thread a new render sequence of JUCE's graph. Its output buffer is sized for the graph's
// internal channels, not the block's, so the first block through it resizes it: one allocation
// per rewiring, inside JUCE 7.0.5's graph, and nothing else.
TEST (TonewickProcessorRewiredWhilePlaying, AllocatesOnlyInJucesGraphOncePerRewiring)
{
    constexpr int rewirings = 3;
    PreparedProcessor setUp (layouts[1], 48000.0, 256);
    auto& processor = setUp.processor;

    std::atomic<int> blocksPlayed { 0 };
    std::atomic<bool> stop { false };
    AllocationCounter::Tally counted;

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        // The first block after preparation resizes the graph's buffer as well.
        fillGuitarLike (buffer, 256, 0, 48000.0, false);
        processor.processBlock (buffer, midi);

        AllocationCounter counter;
        setUp.allowGraphNodeLocks (counter);

        for (int block = 1; ! stop; ++block)
        {
            fillGuitarLike (buffer, 256, (long long) block * 256, 48000.0, false);
            processor.processBlock (buffer, midi);
            ++blocksPlayed;
        }

        counted = counter.stop();
    });

    const auto waitForBlocks = [&] (int count) {
        const auto target = blocksPlayed.load() + count;
        while (blocksPlayed.load() < target)
            std::this_thread::yield();
    };

    // This thread is the message thread.
    waitForBlocks (10);
    for (int i = 0; i < rewirings; ++i)
    {
        processor.rewireGraph();
        waitForBlocks (10);
    }
    stop = true;
    audio.join();

    expectOnlyGraphAllocations (counted, rewirings);
}

// With several instances in a session, destroying the one whose logger is current leaves no
// logger at all, and JUCE's Logger::writeToLog then writes to stderr: a system call on the audio
// thread. The end of a power fade-out (onPluginWasBypassed) must therefore never reach the log.
TEST (TonewickProcessorLogging, AudioThreadWritesNothingToStderrOnceAnotherInstanceIsGone)
{
    PreparedProcessor first (layouts[1], 48000.0, 256);
    std::make_unique<TonewickProcessor>().reset(); // the later instance's logger was current

    testing::internal::CaptureStderr();
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (int block = 0; block < 40; ++block)
        {
            if (block == 5)
                automate (*first.power, 0.0f); // fades out within 3 blocks
            if (block == 20)
                automate (*first.power, 1.0f);
            fillGuitarLike (buffer, 256, (long long) block * 256, 48000.0, false);
            first.processor.processBlock (buffer, midi);
        }
    });
    audio.join();
    const auto written = testing::internal::GetCapturedStderr();

    EXPECT_TRUE (written.empty()) << written;
}

// Nothing on the audio thread logs: reading JUCE's current logger there races with another
// instance installing or removing its own. A refused cabinet and the end of a power fade-out are
// reported through a counter and a flag that the message thread reads.
TEST (TonewickProcessorLogging, TheBlockPathReportsThroughFlagsAndCountersNeverTheLog)
{
    PreparedProcessor prepared (layouts[0], 48000.0, 256);
    auto& processor = prepared.processor;
    const auto refusalsBefore = processor.cabProcessor->getRefusedSelectionCount();
    ASSERT_FALSE (processor.pluginFadedOut.load());

    test_support::LogCapture log;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (int block = 0; block < 20; ++block)
        {
            if (block == 2)
                processor.cabIrValue = 7; // no cabinet has that number
            if (block == 5)
                automate (*prepared.power, 0.0f); // fades out within 3 blocks
            fillGuitarLike (buffer, 256, (long long) block * 256, 48000.0, false);
            processor.processBlock (buffer, midi);
        }
    });
    audio.join();

    EXPECT_TRUE (log.messages.isEmpty()) << log.messages.joinIntoString ("\n");
    EXPECT_EQ (processor.cabProcessor->getRefusedSelectionCount(), refusalsBefore + 1);
    EXPECT_EQ (processor.cabIrValue.load(), processor.appliedCabIrValue.load());
    EXPECT_TRUE (processor.pluginFadedOut.exchange (false));
}

// NaN and infinities from the host are cleaned at the entry; a module that meets them anyway
// (fed directly here, as a damaged response or an overflowing state would feed it) silences its
// block and starts afresh. All of that runs on the audio thread: no allocation, no lock.
TEST (TonewickProcessorHostileSamples, CleaningAndDroppingBadBlocksNeitherAllocatesNorLocks)
{
    PreparedProcessor prepared (layouts[1], 48000.0, 256);
    auto& processor = prepared.processor;

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        const auto fillBad = [&] (int block) {
            fillGuitarLike (buffer, 256, (long long) block * 256, 48000.0, false);
            buffer.setSample (0, 17, std::numeric_limits<float>::quiet_NaN());
            buffer.setSample (1, 99, block % 2 == 0 ? std::numeric_limits<float>::infinity() : 1.0e30f);
        };

        // Sound first (uncounted: the graph sizes its buffer), so that no module skips.
        for (int block = 0; block < 8; ++block)
        {
            fillGuitarLike (buffer, 256, (long long) block * 256, 48000.0, false);
            processor.processBlock (buffer, midi);
        }

        AllocationCounter counter;
        prepared.allowGraphNodeLocks (counter);
        for (int block = 8; block < 16; ++block)
        {
            fillBad (block);
            processor.processBlock (buffer, midi);
            EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, 256)) && std::isfinite (buffer.getMagnitude (1, 256)));
        }

        for (auto* node : processor.getGraph().graph.getNodes())
        {
            auto* module = node->getProcessor();
            if (dynamic_cast<juce::AudioProcessorGraph::AudioGraphIOProcessor*> (module) != nullptr)
                continue;

            for (int block = 16; block < 18; ++block)
            {
                fillBad (block);
                module->processBlock (buffer, midi);
            }
        }

        const auto counted = counter.stop();
        EXPECT_EQ (counted.allocations, 0) << "first offence: " << counted.firstOffence;
        EXPECT_EQ (counted.locks, 0) << "first offence: " << counted.firstOffence;
    });
    audio.join();
}
