// Plays hostile audio through TonewickProcessor and through each of its modules on its own: blocks
// of NaN, infinities, denormals, +/-1e30, full-scale square waves and single bad samples, at
// several rates and block sizes down to one sample. Nothing may crash or read out of bounds (CI
// runs this under AddressSanitizer and UndefinedBehaviorSanitizer, float-cast-overflow included);
// the processor never hands the host a sample that is not finite, and every module plays finite
// audio again, not silence, within one second of finite input.
//
// Reproducible: TONEWICK_AUDIO_FUZZ_SEED picks the run, TONEWICK_AUDIO_FUZZ_CASES the number of
// cases of each test, TONEWICK_AUDIO_FUZZ_CASE=<n> replays case n alone; TONEWICK_AUDIO_FUZZ_VERBOSE=1
// lists every case with its time and levels. A failure names its case.

#include <gtest/gtest.h>

#include "TonewickProcessor.h"
#include "Tonewick_core/cabinet/CabProcessor.h"
#include "parameters/ProductParameters.h"
#include "audio_file_data/AudioFileData.h"
#include "common/FuzzSupport.h"
#include "common/ProcessorTestSupport.h"

#if defined(__GLIBC__)
 #include <malloc.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <random>
#include <string>

namespace
{
constexpr std::uint64_t defaultRunSeed = 0xa0d10f22;
constexpr int defaultCaseCount = 12;

using fuzz_support::environmentNumber;
using fuzz_support::layouts;
using fuzz_support::runningCase;
using fuzz_support::setRunningCase;

struct RunSettings
{
    std::uint64_t seed = (std::uint64_t) environmentNumber ("TONEWICK_AUDIO_FUZZ_SEED", (std::int64_t) defaultRunSeed);
    int cases = (int) environmentNumber ("TONEWICK_AUDIO_FUZZ_CASES", defaultCaseCount);
    int onlyCase = (int) environmentNumber ("TONEWICK_AUDIO_FUZZ_CASE", -1);
    bool verbose = environmentNumber ("TONEWICK_AUDIO_FUZZ_VERBOSE", 0) != 0;

    bool runs (int n) const { return onlyCase < 0 || n == onlyCase; }
};

//==============================================================================
enum class Hostile
{
    notANumber,
    positiveInfinity,
    negativeInfinity,
    denormals,
    huge,               // +/-1e30, alternating
    fullScaleSquare,    // +/-1 at 1 kHz: finite, but as loud as a float file gets
    singleNotANumber,   // one NaN sample in the guitar signal
    singleHugeSpike,    // one 1e30 sample in the guitar signal
    rightChannelNotANumber,
    mixedGarbage        // any of the above, sample by sample
};

constexpr Hostile allKinds[] = { Hostile::notANumber,      Hostile::positiveInfinity, Hostile::negativeInfinity,
                                 Hostile::denormals,       Hostile::huge,             Hostile::fullScaleSquare,
                                 Hostile::singleNotANumber, Hostile::singleHugeSpike, Hostile::rightChannelNotANumber,
                                 Hostile::mixedGarbage };

const char* nameOf (Hostile kind)
{
    switch (kind)
    {
        case Hostile::notANumber: return "NaN";
        case Hostile::positiveInfinity: return "+Inf";
        case Hostile::negativeInfinity: return "-Inf";
        case Hostile::denormals: return "denormals";
        case Hostile::huge: return "+/-1e30";
        case Hostile::fullScaleSquare: return "full-scale square";
        case Hostile::singleNotANumber: return "one NaN sample";
        case Hostile::singleHugeSpike: return "one 1e30 sample";
        case Hostile::rightChannelNotANumber: return "NaN in the right channel";
        case Hostile::mixedGarbage: return "mixed garbage";
    }
    return "?";
}

/** A guitar-like signal that keeps every gate open: a low string and a quieter upper one. */
float guitarSample (int channel, std::int64_t i, double rate)
{
    const auto t = (double) i / rate;
    return (float) (0.2 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t + 0.3 * channel)
                    + 0.05 * std::sin (juce::MathConstants<double>::twoPi * 659.0 * t));
}

/** Sample i (from the segment's start) of a hostile segment of the given length. */
float hostileSample (Hostile kind, int channel, std::int64_t i, std::int64_t length, std::int64_t position, double rate, std::mt19937& rng)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    const auto guitar = guitarSample (channel, position, rate);

    switch (kind)
    {
        case Hostile::notANumber: return nan;
        case Hostile::positiveInfinity: return infinity;
        case Hostile::negativeInfinity: return -infinity;
        case Hostile::denormals: return (i % 2 == 0 ? 1.0f : -1.0f) * 3.0e-39f * (float) (1 + i % 7);
        case Hostile::huge: return i % 2 == 0 ? 1.0e30f : -1.0e30f;
        case Hostile::fullScaleSquare: return std::fmod ((double) position * 1000.0 / rate, 1.0) < 0.5 ? 1.0f : -1.0f;
        case Hostile::singleNotANumber: return i == length / 2 ? nan : guitar;
        case Hostile::singleHugeSpike: return i == length / 2 ? 1.0e30f : guitar;
        case Hostile::rightChannelNotANumber: return channel == 1 ? nan : guitar;
        case Hostile::mixedGarbage:
        {
            const float garbage[] = { nan, infinity, -infinity, 1.0e30f, -1.0e30f, 1.0e-40f, guitar, 0.0f };
            return garbage[std::uniform_int_distribution<int> (0, 7) (rng)];
        }
    }
    return 0.0f;
}

/** The run one case plays: finite guitar, a hostile segment, then finite guitar again. */
struct Timeline
{
    double rate;
    std::int64_t lead, hostile, recovery, tail;

    std::int64_t total() const { return lead + hostile + recovery + tail; }
    std::int64_t hostileStart() const { return lead; }
    std::int64_t tailStart() const { return lead + hostile + recovery; }
};

Timeline timelineFor (double rate, double leadSeconds, double hostileSeconds)
{
    const auto samples = [rate] (double seconds) { return (std::int64_t) std::ceil (seconds * rate); };
    // The chain must be finite and sounding again within one second of finite input.
    return { rate, samples (leadSeconds), juce::jmax<std::int64_t> (1, samples (hostileSeconds)), samples (1.0), samples (0.1) };
}

float inputSample (const Timeline& timeline, Hostile kind, int channel, std::int64_t position, std::mt19937& rng)
{
    const auto offset = position - timeline.hostileStart();
    if (offset >= 0 && offset < timeline.hostile)
        return hostileSample (kind, channel, offset, timeline.hostile, position, timeline.rate, rng);
    return guitarSample (channel, position, timeline.rate);
}

/** What came out over a run: the first bad sample after the hostile segment began, and the
    level before it and in the tail. */
struct Outcome
{
    std::int64_t firstNonFinite = -1, lastNonFinite = -1;
    double leadSquares = 0.0, tailSquares = 0.0;
    std::int64_t leadCount = 0, tailCount = 0;

    void add (const Timeline& timeline, std::int64_t position, float sample)
    {
        if (! std::isfinite (sample))
        {
            if (firstNonFinite < 0)
                firstNonFinite = position;
            lastNonFinite = position;
            return;
        }

        // The lead's second half: the chain has settled.
        if (position >= timeline.lead / 2 && position < timeline.lead)
        {
            leadSquares += (double) sample * sample;
            ++leadCount;
        }
        else if (position >= timeline.tailStart())
        {
            tailSquares += (double) sample * sample;
            ++tailCount;
        }
    }

    double leadRms() const { return leadCount > 0 ? std::sqrt (leadSquares / (double) leadCount) : 0.0; }
    double tailRms() const { return tailCount > 0 ? std::sqrt (tailSquares / (double) tailCount) : 0.0; }

    /** Empty when the tail is finite and, where the lead sounded, sounds too. */
    std::string recoveryFailure (const Timeline& timeline) const
    {
        if (lastNonFinite >= timeline.tailStart())
            return "not finite one second after the input was finite again (sample " + std::to_string (lastNonFinite) + ")";

        // Tails may differ (a reverb's state was flushed), but a chain stuck silent is a fault.
        if (leadRms() > 1.0e-4 && tailRms() < leadRms() * 0.01)
            return "silent one second after the input was finite again: lead RMS " + std::to_string (leadRms()) + ", tail RMS "
                   + std::to_string (tailRms());

        return {};
    }
};

/** Plays timeline through process(buffer) in blocks of random lengths up to maximumBlock. */
template <typename Process>
Outcome play (const Timeline& timeline, Hostile kind, int channels, int outputChannels, int maximumBlock, std::mt19937& rng, Process&& process)
{
    Outcome outcome;
    juce::AudioBuffer<float> buffer (channels, maximumBlock);
    std::uniform_int_distribution<int> blockLength (1, maximumBlock);
    const auto randomLengths = maximumBlock > 1 && std::uniform_int_distribution<int> (0, 1) (rng) == 0;

    for (std::int64_t start = 0; start < timeline.total();)
    {
        const auto n = (int) juce::jmin<std::int64_t> (randomLengths ? blockLength (rng) : maximumBlock, timeline.total() - start);
        buffer.setSize (channels, n, false, false, true);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, inputSample (timeline, kind, c, start + i, rng));

        process (buffer);

        for (int i = 0; i < n; ++i)
            for (int c = 0; c < outputChannels; ++c)
                outcome.add (timeline, start + i, buffer.getSample (c, i));

        start += n;
    }

    return outcome;
}

void reportCasesOnDeath()
{
    fuzz_support::reportRunningCaseOnDeath ("Audio fuzz");
}

void report (const std::string& description, const Outcome& outcome, std::chrono::steady_clock::time_point started)
{
    std::cout << std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count() << " ms, lead RMS "
              << outcome.leadRms() << ", tail RMS " << outcome.tailRms() << ", first bad sample " << outcome.firstNonFinite
              << ": " << description << std::endl;
}

void setPlain (TonewickProcessor& processor, const juce::ParameterID& id, float plainValue)
{
    if (auto* parameter = processor.parameters.getParameter (id.getParamID()))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** Every module in the signal's way: pedal, vibrato, both reverbs and the gate on, the gain up. */
void switchEverythingOn (TonewickProcessor& processor)
{
    for (const auto* id : { &PEDAL_ID, &VIBRATO_ID, &REVERB_ON_ID, &KorvaneDigital::Core::Params::GATE_ON_ID })
        setPlain (processor, *id, 1.0f);

    for (const auto* id : { &INTENSITY_ID, &ROOM_ID, &REVERB_LEVEL_ID, &REVERB_SIZE_ID, &MAIN_GAIN_ID })
        if (auto* parameter = processor.parameters.getParameter (id->getParamID()))
            parameter->setValueNotifyingHost (0.8f);
}

std::unique_ptr<TonewickProcessor> makeProcessor (const fuzz_support::Layout& layout)
{
    auto processor = std::make_unique<TonewickProcessor>();
    EXPECT_TRUE (processor->setBusesLayout (test_support::layoutOf (layout.inputs, layout.outputs))) << layout.name;
    processor->setMonoOn (layout.mono);
    return processor;
}

constexpr double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
constexpr int blockSizes[] = { 1, 16, 64, 256, 480, 1024, 4096 };
} // namespace

//==============================================================================
TEST (AudioFuzz, TheProcessorNeverPlaysWhatIsNotFiniteAndRecoversFromHostileInput)
{
    const RunSettings run;
    reportCasesOnDeath();
    std::cout << "[ fuzz     ] seed " << run.seed << ", " << run.cases << " cases" << std::endl;

    for (int n = 0; n < run.cases; ++n)
    {
        if (! run.runs (n))
            continue;

        std::mt19937 rng ((unsigned) (run.seed * 0x9E3779B97F4A7C15ull + (std::uint64_t) n));
        const auto kind = allKinds[(size_t) n % std::size (allKinds)];
        const auto& layout = layouts[(size_t) (n / (int) std::size (allKinds)) % std::size (layouts)];
        const auto rate = rates[(size_t) std::uniform_int_distribution<int> (0, (int) std::size (rates) - 1) (rng)];
        // One-sample blocks cost a graph call per sample: at the lower rates only.
        auto blockSize = blockSizes[(size_t) std::uniform_int_distribution<int> (0, (int) std::size (blockSizes) - 1) (rng)];
        if (blockSize == 1 && rate > 48000.0)
            blockSize = 16;
        const auto randomSettings = n % 3 == 2;

        const auto description = "case " + std::to_string (n) + ": " + nameOf (kind) + ", " + layout.name + ", "
                                 + std::to_string ((int) rate) + " Hz, blocks of up to " + std::to_string (blockSize)
                                 + (randomSettings ? ", random settings" : ", everything on");
        setRunningCase ("seed " + std::to_string (run.seed) + ", " + description);
        SCOPED_TRACE (runningCase);

        auto processor = makeProcessor (layout);
        if (randomSettings)
        {
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            for (auto* parameter : static_cast<juce::AudioProcessor&> (*processor).getParameters())
                parameter->setValueNotifyingHost (unit (rng));
        }
        else
        {
            switchEverythingOn (*processor);
        }
        processor->prepareToPlay (rate, blockSize);

        const auto started = std::chrono::steady_clock::now();
        const auto timeline = timelineFor (rate, 0.3, 0.05);
        const auto channels = test_support::numBufferChannels (*processor);
        juce::MidiBuffer midi;
        const auto outcome = play (timeline, kind, channels, processor->getTotalNumOutputChannels(), blockSize, rng,
                                   [&] (juce::AudioBuffer<float>& buffer) { processor->processBlock (buffer, midi); });

        if (run.verbose)
            report (description, outcome, started);

        ASSERT_LT (outcome.firstNonFinite, 0) << "sample " << outcome.firstNonFinite << " reached the host";
        const auto failure = outcome.recoveryFailure (timeline);
        ASSERT_TRUE (failure.empty()) << failure;
    }
}

// The processor cleans its input, so a module behind it never meets a bad sample from the host;
// one from another module (a damaged impulse response, an overflowing state) it may. Each module
// is fed the hostile blocks directly and must come back by itself.
TEST (AudioFuzz, EveryModuleFedHostileBlocksDirectlyPlaysFiniteAudioAgainWithinOneSecond)
{
    const RunSettings run;
    reportCasesOnDeath();

    for (int n = 0; n < run.cases; ++n)
    {
        if (! run.runs (n))
            continue;

        std::mt19937 rng ((unsigned) (run.seed * 0xD1B54A32D192ED03ull + (std::uint64_t) n));
        const auto& layout = layouts[(size_t) n % 2]; // stereo and mono: the modules' own layouts
        const auto rate = rates[(size_t) std::uniform_int_distribution<int> (0, (int) std::size (rates) - 1) (rng)];
        const auto blockSize = n % 4 == 3 ? 1 : 256;

        auto processor = makeProcessor (layout);
        switchEverythingOn (*processor);
        processor->prepareToPlay (rate, blockSize);

        // Guitar through the whole chain first: the skip gate opens and the modules run, as
        // they do while a guitar plays.
        {
            juce::MidiBuffer midi;
            const Timeline warmUp { rate, (std::int64_t) (0.2 * rate), 0, 0, 0 };
            play (warmUp, Hostile::fullScaleSquare, test_support::numBufferChannels (*processor), 0, blockSize, rng,
                  [&] (juce::AudioBuffer<float>& buffer) { processor->processBlock (buffer, midi); });
        }

        // One kind per module and case, each module meeting every kind over as many cases.
        int moduleIndex = 0;
        for (auto* node : processor->getGraph().graph.getNodes())
        {
            auto* module = node->getProcessor();
            if (dynamic_cast<juce::AudioProcessorGraph::AudioGraphIOProcessor*> (module) != nullptr)
                continue;

            const auto kind = allKinds[(size_t) (n + moduleIndex++) % std::size (allKinds)];
            const auto description = "module case " + std::to_string (n) + ": " + module->getName().toStdString() + ", " + nameOf (kind)
                                     + ", " + layout.name + ", " + std::to_string ((int) rate) + " Hz, blocks of up to "
                                     + std::to_string (blockSize);
            setRunningCase ("seed " + std::to_string (run.seed) + ", " + description);
            SCOPED_TRACE (runningCase);

            const auto channels = juce::jmax (module->getTotalNumInputChannels(), module->getTotalNumOutputChannels());
            if (channels <= 0)
                continue;

            juce::MidiBuffer midi;
            const auto started = std::chrono::steady_clock::now();
            const auto timeline = timelineFor (rate, 0.1, 0.02);
            const auto outcome = play (timeline, kind, channels, module->getTotalNumOutputChannels(), blockSize, rng,
                                       [&] (juce::AudioBuffer<float>& buffer) { module->processBlock (buffer, midi); });

            if (run.verbose)
                report (description, outcome, started);

            const auto failure = outcome.recoveryFailure (timeline);
            EXPECT_TRUE (failure.empty()) << failure;
        }
    }
}

//==============================================================================
namespace
{
/** Bytes the process holds on its heap (glibc's count; 0 where it cannot tell). */
std::size_t heapBytesInUse()
{
#if defined(__GLIBC__) && ! defined(__SANITIZE_ADDRESS__)
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
#else
    return 0;
#endif
}
} // namespace

// A host may announce any rate. Outside the rates the plug-in plays at it stays silent and sizes
// nothing by that rate (a billion samples a second once asked for gigabytes), and a good rate
// afterwards plays as before.
TEST (AudioFuzz, AnAbsurdSampleRatePreparesNothingAndPlaysSilence)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    auto processor = makeProcessor (layouts[0]);
    switchEverythingOn (*processor);
    processor->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto playGuitar = [&] (double rate, int blocks) {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, guitarSample (c, b * 512 + i, rate));
            processor->processBlock (buffer, midi);
            EXPECT_EQ (test_support::countBadSamples (buffer, 2, 512), 0);
            peak = juce::jmax (peak, buffer.getMagnitude (0, 512));
        }
        return peak;
    };

    for (const auto rate : { 20.0e6, 1.0e9, 1.0, 0.0, -48000.0, nan, infinity, 1.0e300 })
    {
        SCOPED_TRACE ("prepared at " + std::to_string (rate) + " Hz");
        const auto heapBefore = heapBytesInUse();
        processor->prepareToPlay (rate, 512);
        const auto grown = heapBytesInUse() > heapBefore ? heapBytesInUse() - heapBefore : 0;
        EXPECT_LT (grown, (std::size_t) 64 << 20) << "bytes allocated by the preparation";
        EXPECT_EQ (processor->getLatencySamples(), 0);

        EXPECT_EQ (playGuitar (48000.0, 8), 0.0f);

        processor->prepareToPlay (48000.0, 512);
        EXPECT_GT (playGuitar (48000.0, 40), 0.01f) << "no sound at 48 kHz after the absurd rate";
    }
}

//==============================================================================
// A response with NaN or infinite samples in the cabinet (however it got there: a damaged file, a
// state that embeds it) must not reach the host, and once a good cabinet is chosen again the
// chain plays at once: no module behind the cabinet may keep the bad samples in its state.
TEST (AudioFuzz, ADamagedCabinetResponseNeverReachesTheHostAndAGoodCabinetPlaysAtOnce)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    for (const auto badSample : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE ("a response holding " + std::to_string (badSample));
        auto processor = makeProcessor (layouts[0]);
        switchEverythingOn (*processor);
        processor->prepareToPlay (rate, blockSize);
        ASSERT_NE (processor->cabProcessor, nullptr);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        std::int64_t position = 0;
        const auto playFor = [&] (double seconds) {
            Outcome outcome;
            const Timeline timeline { rate, 0, 0, 0, 0 };
            for (int b = 0; b < (int) (seconds * rate) / blockSize; ++b)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (c, i, guitarSample (c, position + i, rate));
                processor->processBlock (buffer, midi);

                for (int i = 0; i < blockSize; ++i)
                    for (int c = 0; c < 2; ++c)
                        outcome.add (timeline, position + i, buffer.getSample (c, i));
                position += blockSize;
            }
            return outcome;
        };

        const auto before = playFor (0.5);
        ASSERT_LT (before.firstNonFinite, 0);

        juce::AudioBuffer<float> damaged (1, 2000);
        for (int i = 0; i < damaged.getNumSamples(); ++i)
            damaged.setSample (0, i, i % 97 == 5 ? badSample : 0.5f * std::exp (-0.004f * (float) i) * std::sin (0.3f * (float) i));

        // The module may refuse such a response; if it takes it, it must play it safely.
        if (processor->cabProcessor->setCustomImpulseResponse (audio_file_data::fromAudioBuffer (damaged, rate)).wasOk())
            processor->cabIrValue = (int) CabProcessor::customCabinet;

        const auto withDamagedResponse = playFor (1.0);
        EXPECT_LT (withDamagedResponse.firstNonFinite, 0) << "sample " << withDamagedResponse.firstNonFinite << " reached the host";

        processor->cabIrValue = (int) CabProcessor::firstCabinet;
        playFor (0.1); // the cabinets' 50 ms cross-fade
        const auto after = playFor (0.3);
        EXPECT_LT (after.firstNonFinite, 0) << "sample " << after.firstNonFinite << " reached the host";

        // 0.1 s after the choice the chain sounds as it did before the damaged response.
        const auto levelOf = [] (const Outcome& outcome) { return outcome.tailCount > 0 ? std::sqrt (outcome.tailSquares / (double) outcome.tailCount) : 0.0; };
        EXPECT_GT (levelOf (after), levelOf (before) * 0.3) << "before " << levelOf (before) << ", after " << levelOf (after);
    }
}
