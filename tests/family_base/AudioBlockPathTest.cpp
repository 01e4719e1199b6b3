#include <gtest/gtest.h>

#include "FamilyTestProcessor.h"

#include <cmath>
#include <complex>
#include <limits>
#include <string>

using FamilyTest::layoutOf;
using FamilyTest::makeBlock;
using Host = KorvaneDigital::HostEnvironment::Host;
using Wrapper = juce::AudioProcessor::WrapperType;
namespace Params = KorvaneDigital::Core::Params;

namespace
{
void process (juce::AudioProcessor& processor, juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
}

enum class Modules
{
    playing,
    switchedOff
};

/** A processor in the given layout and mono mode, prepared, with the noise gate off; with the
    modules switched off the chain passes its input through. */
void setUp (FamilyTest::Processor& processor, int inputs, int outputs, bool mono, double rate = 48000.0, int blockSize = 64,
            Modules modules = Modules::playing)
{
    ASSERT_TRUE (processor.setBusesLayout (layoutOf (inputs, outputs)));
    processor.setMonoOn (mono);
    processor.set (Params::GATE_ON_ID, 0.0f);
    if (modules == Modules::switchedOff)
        processor.switchModulesOff();
    processor.prepareToPlay (rate, blockSize);
}

float noiseAt (int channel, int i)
{
    return 0.4f * std::sin (0.37f * (float) i + 1.3f * (float) channel) + 0.1f * std::sin (0.011f * (float) i);
}
} // namespace

TEST (AudioBlockPath, BelowFortyFourKilohertzOutputIsSilentAndHostBypassPassesTheInput)
{
    FamilyTest::Processor processor;
    setUp (processor, 1, 2, false, 22050.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);

    auto block = makeBlock (processor, 64, [] (int, int i) { return noiseAt (0, i); });
    process (processor, block);
    EXPECT_EQ (block.getMagnitude (0, 64), 0.0f);

    auto bypassed = makeBlock (processor, 64, [] (int, int i) { return noiseAt (0, i); });
    juce::MidiBuffer midi;
    processor.processBlockBypassed (bypassed, midi);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (bypassed.getSample (0, i), noiseAt (0, i));
        EXPECT_EQ (bypassed.getSample (1, i), noiseAt (0, i));
    }
}

// What a host hands over is cleaned once where it enters: NaN and infinities become silence and
// finite samples are held within +/-1000 (+60 dBFS), so no module's state overflows. What leaves is
// held within +/-4 (+12 dBFS) on every path: the dry path the power switch plays, the host's
// bypass and a chain with every module off pass the entry's limit at unity, which once reached a
// listener as a +60 dBFS burst.
TEST (AudioBlockPath, SamplesThatAreNotFiniteOrBeyondAnyLevelAreCleanedAtTheEntryAndHeldAtTheExit)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    const auto ceiling = TonewickProcessorBase::outputSampleLimit;
    const struct { float in, out; } cases[] = {
        { nan, 0.0f },           { infinity, 0.0f },    { -infinity, 0.0f },  { 1.0e30f, ceiling },
        { -1.0e30f, -ceiling },  { -2000.0f, -ceiling }, { 1000.0f, ceiling }, { -1000.0f, -ceiling },
        { 999.0f, ceiling },     { 3.5f, 3.5f },        { 0.25f, 0.25f },
    };
    constexpr int spacing = 16; // wider than the latency and the dry delay's interpolation

    for (const auto path : { "dry (power off)", "host bypass", "processed, every module off", "processed" })
    {
        SCOPED_TRACE (path);
        FamilyTest::Processor processor;
        const auto processed = std::string (path).rfind ("processed", 0) == 0;
        if (! processed)
            processor.set (PLUGIN_BYPASS_INVERSE_ID, 0.0f); // power off from the start: no fade
        setUp (processor, 2, 2, false, 48000.0, 256, std::string (path) == "processed" ? Modules::playing : Modules::switchedOff);
        const auto latency = processor.getLatencySamples();

        auto block = makeBlock (processor, 256, [&] (int, int i) {
            return i % spacing == 0 && i / spacing < (int) std::size (cases) ? cases[i / spacing].in : 0.0f;
        });
        juce::MidiBuffer midi;
        if (std::string (path) == "host bypass")
            processor.processBlockBypassed (block, midi);
        else
            process (processor, block);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (c, i)) && std::abs (block.getSample (c, i)) <= ceiling)
                    << "channel " << c << ", sample " << i << ": " << block.getSample (c, i);

        if (processed)
            continue;

        for (size_t k = 0; k < std::size (cases); ++k)
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ (block.getSample (c, (int) k * spacing + latency), cases[k].out) << "input " << cases[k].in << ", channel " << c;
    }
}

TEST (AudioBlockPath, DryPathIsDelayedByTheReportedLatency)
{
    for (const auto rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        FamilyTest::Processor processor;
        processor.set (PLUGIN_BYPASS_INVERSE_ID, 0.0f); // power off from the start: no fade
        setUp (processor, 2, 2, false, rate, 64);

        const auto latency = processor.getLatencySamples();
        auto block = makeBlock (processor, 64, [] (int c, int i) { return i == 0 ? (c == 0 ? 1.0f : -0.5f) : 0.0f; });
        process (processor, block);

        for (int i = 0; i < 64; ++i)
        {
            EXPECT_EQ (block.getSample (0, i), i == latency ? 1.0f : 0.0f) << i;
            EXPECT_EQ (block.getSample (1, i), i == latency ? -0.5f : 0.0f) << i;
        }

        // The host's own bypass hears the same alignment.
        processor.prepareToPlay (rate, 64);
        auto bypassed = makeBlock (processor, 64, [] (int, int i) { return i == 0 ? 1.0f : 0.0f; });
        juce::MidiBuffer midi;
        processor.processBlockBypassed (bypassed, midi);
        EXPECT_EQ (bypassed.getSample (0, latency), 1.0f);
    }
}

/** The chain's response to a quiet 500 Hz tone at that rate, with the cabinet off and the drive
    following it: the amplifier alone. */
std::complex<double> amplifierResponseAt500Hz (double rate)
{
    FamilyTest::Processor processor;
    processor.cabIrValue = CabProcessor::noCabinet;
    setUp (processor, 1, 1, true, rate, 512);

    const auto omega = juce::MathConstants<double>::twoPi * 500.0 / rate;
    const auto blocks = (int) std::ceil (0.3 * rate / 512.0);
    std::complex<double> response;

    for (int b = 0; b < blocks; ++b)
    {
        auto block = makeBlock (processor, 512, [&] (int, int i) { return 0.02f * (float) std::sin (omega * (b * 512 + i)); });
        process (processor, block);

        // The second half, once the model and its filters have settled.
        if (b >= blocks / 2)
            for (int i = 0; i < 512; ++i)
                response += (double) block.getSample (0, i) * std::polar (1.0, -omega * (b * 512 + i));
    }

    return response;
}

TEST (AudioBlockPath, ChainDelayMatchesTheReportedLatency)
{
    // The amplifier's model always runs at 96 kHz, where nothing is resampled and the latency is
    // 0: its phase there is the model's own sound. At any other rate the extra delay of the
    // tone is the round trip to 96 kHz and back, which the host's alignment must match.
    const auto modelOnly = amplifierResponseAt500Hz (96000.0);
    ASSERT_GT (std::abs (modelOnly), 1.0);

    for (const auto rate : { 44100.0, 48000.0, 88200.0, 176400.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        const auto extraPhase = std::arg (amplifierResponseAt500Hz (rate) / modelOnly);
        const auto extraDelaySamples = -extraPhase / (juce::MathConstants<double>::twoPi * 500.0) * rate;

        FamilyTest::Processor processor;
        processor.prepareToPlay (rate, 512);
        std::printf ("%.1f Hz: resampling delays a 500 Hz tone by %.2f samples, reported %d\n", rate, extraDelaySamples,
                     processor.getLatencySamples());
        EXPECT_NEAR (extraDelaySamples, processor.getLatencySamples(), 1.0);
    }
}

TEST (AudioBlockPath, PowerOffFadesToTheDryInputInFifteenMilliseconds)
{
    FamilyTest::Processor processor;
    setUp (processor, 2, 2, false, 48000.0, 64, Modules::switchedOff);
    processor.set (Params::OUTPUT_GAIN_ID, -12.0f); // tells the processed signal from the dry one
    int bypassCalls = 0;
    processor.onPluginWasBypassed = [&] { ++bypassCalls; };

    constexpr float level = 0.5f;
    const auto processed = level * std::pow (10.0f, -0.6f);
    const auto constant = [&] (int, int) { return level; };

    for (int b = 0; b < 4; ++b)
    {
        auto block = makeBlock (processor, 64, constant);
        process (processor, block);
    }

    processor.set (PLUGIN_BYPASS_INVERSE_ID, 0.0f);

    // 15 ms at 48 kHz are 720 samples: blocks 0 to 10 fade, sample 720 is dry.
    std::vector<float> output;
    for (int b = 0; b < 14; ++b)
    {
        auto block = makeBlock (processor, 64, constant);
        process (processor, block);
        for (int i = 0; i < 64; ++i)
            output.push_back (block.getSample (1, i));
    }

    EXPECT_NEAR (output[0], processed, 1.0e-3f);
    EXPECT_GT (output[360], processed + 0.05f);
    EXPECT_LT (output[360], level - 0.05f);
    EXPECT_LT (output[718], level);
    for (size_t i = 720; i < output.size(); ++i)
        ASSERT_FLOAT_EQ (output[i], level) << i;
    EXPECT_EQ (bypassCalls, 1);

    // Back on: the first block uses the current gains at once and resets module smoothers.
    const auto resetsBefore = processor.amp().smootherResets;
    processor.set (PLUGIN_BYPASS_INVERSE_ID, 1.0f);
    auto block = makeBlock (processor, 64, constant);
    process (processor, block);
    EXPECT_EQ (processor.amp().smootherResets, resetsBefore + 1);
    EXPECT_NEAR (block.getSample (0, 0), level, 1.0e-3f);
}

// The host's bypass switches between blocks; it is the power switch's fade and dry path, sample
// for sample, off and back on. Before, it cut to the dry input within one sample.
TEST (AudioBlockPath, HostBypassFadesExactlyAsThePowerSwitchBothWays)
{
    constexpr int blockSize = 64, offFrom = 4, onFrom = 24, numBlocks = 44;

    const auto play = [&] (bool byHost) {
        FamilyTest::Processor processor;
        setUp (processor, 2, 2, false, 48000.0, blockSize, Modules::switchedOff);
        processor.set (Params::OUTPUT_GAIN_ID, -12.0f); // tells the processed signal from the dry one
        std::vector<float> output;

        for (int b = 0; b < numBlocks; ++b)
        {
            const auto off = b >= offFrom && b < onFrom;
            if (! byHost)
                processor.set (PLUGIN_BYPASS_INVERSE_ID, off ? 0.0f : 1.0f);

            auto block = makeBlock (processor, blockSize, [&] (int c, int i) { return noiseAt (c, b * blockSize + i); });
            juce::MidiBuffer midi;
            if (byHost && off)
                processor.processBlockBypassed (block, midi);
            else
                processor.processBlock (block, midi);

            for (int i = 0; i < blockSize; ++i)
                output.push_back (block.getSample (1, i));
        }

        return output;
    };

    const auto power = play (false);
    const auto host = play (true);
    ASSERT_EQ (host.size(), power.size());

    for (size_t i = 0; i < host.size(); ++i)
        ASSERT_FLOAT_EQ (host[i], power[i]) << "sample " << i;

    // Half way through the fade out, neither the processed nor the dry signal.
    const auto halfWay = (size_t) (offFrom * blockSize + 360);
    const auto dry = noiseAt (1, (int) halfWay);
    EXPECT_GT (std::abs (host[halfWay] - dry), 0.01f);
    EXPECT_GT (std::abs (host[halfWay] - dry * std::pow (10.0f, -0.6f)), 0.01f);
}

// Bypassed from the first block after preparation: nothing was playing, so nothing fades.
TEST (AudioBlockPath, HostBypassFromTheFirstBlockIsTheDelayedInputAtOnce)
{
    FamilyTest::Processor processor;
    setUp (processor, 2, 2, false, 48000.0, 64, Modules::switchedOff);
    processor.set (Params::OUTPUT_GAIN_ID, -12.0f);
    const auto latency = processor.getLatencySamples();

    auto block = makeBlock (processor, 64, [] (int c, int i) { return noiseAt (c, i); });
    juce::MidiBuffer midi;
    processor.processBlockBypassed (block, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = latency; i < 64; ++i)
            ASSERT_FLOAT_EQ (block.getSample (c, i), noiseAt (c, i - latency)) << c << ", " << i;
}

TEST (AudioBlockPath, MonoMadeFromStereoFeedsTheChainButTheDryPathKeepsTheInput)
{
    FamilyTest::Processor processor;
    setUp (processor, 2, 2, true);
    ASSERT_EQ (processor.getChannelConfig(), KorvaneProcessorBase::MonoToStereo);

    auto block = makeBlock (processor, 64, [] (int c, int) { return c == 0 ? 0.4f : 0.2f; });
    process (processor, block);

    // The chain runs on one channel up to the Vorlex drive, which feeds both outputs.
    const auto& chainInput = processor.amp().lastInput;
    ASSERT_EQ (chainInput.getNumChannels(), 1);
    const auto k = std::pow (10.0f, -0.3f);
    for (int i = 0; i < 64; ++i)
        ASSERT_FLOAT_EQ (chainInput.getSample (0, i), k * 0.6f);

    // Power off: the host gets its own two channels back, not a -6 dB copy.
    processor.set (PLUGIN_BYPASS_INVERSE_ID, 0.0f);
    for (int b = 0; b < 14; ++b)
    {
        block = makeBlock (processor, 64, [] (int c, int) { return c == 0 ? 0.4f : 0.2f; });
        process (processor, block);
    }
    EXPECT_FLOAT_EQ (block.getSample (0, 63), 0.4f);
    EXPECT_FLOAT_EQ (block.getSample (1, 63), 0.2f);
}

TEST (AudioBlockPath, LogicMonoToStereoBoostIsTheSameProcessedFadingAndOff)
{
    const auto boost = std::pow (10.0f, 0.15f);

    struct Case
    {
        const char* name;
        Host host;
        float expectedGain;
    };

    for (const auto& c : { Case { "Logic", Host::Logic, boost }, Case { "another host", Host::Other, 1.0f } })
    {
        SCOPED_TRACE (c.name);
        const KorvaneDigital::ScopedHostEnvironment host ({ c.host, Wrapper::wrapperType_AudioUnit });
        FamilyTest::Processor processor;
        setUp (processor, 1, 2, false, 48000.0, 64, Modules::switchedOff);

        const auto runBlocks = [&] (int count) {
            juce::AudioBuffer<float> block;
            for (int b = 0; b < count; ++b)
            {
                block = makeBlock (processor, 64, [] (int, int) { return 0.25f; });
                process (processor, block);
            }
            return block;
        };

        const auto on = runBlocks (4);
        processor.set (PLUGIN_BYPASS_INVERSE_ID, 0.0f);
        const auto fading = runBlocks (1);
        const auto off = runBlocks (14);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR (on.getSample (ch, 63), 0.25f * c.expectedGain, 1.0e-3f);
            EXPECT_NEAR (fading.getSample (ch, 63), 0.25f * c.expectedGain, 1.0e-3f);
            EXPECT_FLOAT_EQ (off.getSample (ch, 63), 0.25f * c.expectedGain);
        }
    }
}

TEST (AudioBlockPath, GainRampIsLinearAcrossOneBlock)
{
    struct Case
    {
        const char* name;
        float fromDb, toDb;
    };

    const Case cases[] = { { "0 to -6 dB", 0.0f, -6.0f }, { "-6 to 0 dB", -6.0f, 0.0f }, { "to silence", 0.0f, -100.0f },
                           { "steady -12 dB", -12.0f, -12.0f }, { "from below silence", -120.0f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> buffer (2, 100);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 100);

        TonewickProcessorBase::applyGainRamp (buffer, c.fromDb, c.toDb);

        const auto gain = [] (float dB) { return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f); };
        const auto a = gain (c.fromDb), b = gain (c.toDb);
        for (int ch = 0; ch < 2; ++ch)
            for (const auto i : { 0, 1, 50, 99 })
                EXPECT_NEAR (buffer.getSample (ch, i), a + (float) i * (b - a) / 100.0f, 1.0e-6f) << i;
    }

    // A block marked clear stays untouched.
    juce::AudioBuffer<float> cleared (1, 16);
    cleared.clear();
    TonewickProcessorBase::applyGainRamp (cleared, 0.0f, 6.0f);
    EXPECT_TRUE (cleared.hasBeenCleared());
}

TEST (AudioBlockPath, InputVolumeChangeRampsInsteadOfStepping)
{
    FamilyTest::Processor processor;
    setUp (processor, 1, 1, true);

    auto first = makeBlock (processor, 64, [] (int, int) { return 0.5f; });
    process (processor, first);
    processor.set (Params::INPUT_GAIN_ID, -6.0f);
    auto second = makeBlock (processor, 64, [] (int, int) { return 0.5f; });
    process (processor, second);

    const auto& chainInput = processor.amp().lastInput;
    const auto b = std::pow (10.0f, -6.0f / 20.0f);
    EXPECT_NEAR (chainInput.getSample (0, 0), 0.5f, 1.0e-6f);
    EXPECT_NEAR (chainInput.getSample (0, 32), 0.5f * (1.0f + 0.5f * (b - 1.0f)), 1.0e-5f);

    auto third = makeBlock (processor, 64, [] (int, int) { return 0.5f; });
    process (processor, third);
    EXPECT_NEAR (processor.amp().lastInput.getSample (0, 0), 0.5f * b, 1.0e-6f);
}

TEST (AudioBlockPath, ClipFlagsLatchUntilTheEditorReadsThem)
{
    FamilyTest::Processor processor;
    setUp (processor, 2, 2, false, 48000.0, 64, Modules::switchedOff);

    auto block = makeBlock (processor, 64, [] (int c, int i) { return c == 1 && i == 10 ? 0.99f : 0.0f; });
    process (processor, block);

    EXPECT_FALSE (processor.checkAndResetInputClipped (0));
    EXPECT_TRUE (processor.checkAndResetInputClipped (1));
    EXPECT_FALSE (processor.checkAndResetInputClipped (1));

    // A plateau on the right clips the output too; quiet blocks after it do not clear the
    // raised flag, only reading it does.
    auto plateau = makeBlock (processor, 64, [] (int c, int i) { return c == 1 && i >= 8 ? 0.995f : 0.0f; });
    process (processor, plateau);
    for (int b = 0; b < 3; ++b)
    {
        auto quiet = makeBlock (processor, 64, [] (int, int) { return 0.01f; });
        process (processor, quiet);
    }
    EXPECT_TRUE (processor.checkAndResetInputClipped (1));
    EXPECT_TRUE (processor.checkAndResetOutputClipped (1));
    EXPECT_FALSE (processor.checkAndResetOutputClipped (1));
    EXPECT_FALSE (processor.checkAndResetOutputClipped (0));
    EXPECT_FALSE (processor.checkAndResetPostGateClipped());

    auto loudLeft = makeBlock (processor, 64, [] (int c, int i) { return c == 0 && i == 3 ? -1.0f : 0.0f; });
    process (processor, loudLeft);
    EXPECT_TRUE (processor.checkAndResetPostGateClipped());
    EXPECT_TRUE (processor.checkAndResetInputClipped (0));
}

TEST (AudioBlockPath, CabinetChoiceIsHandedOverBeforeTheGraphRuns)
{
    FamilyTest::Processor processor;
    setUp (processor, 2, 2, false);
    auto& cab = processor.cab();

    // Preparation loads the chosen cabinet at once: the first block already plays it.
    EXPECT_EQ (cab.getSelectedIndex(), 0);
    EXPECT_FALSE (cab.getEngine (0).isLoadPending());
    EXPECT_GT (cab.getEngine (0).getCurrentResponseLength(), 0);

    processor.cabIrValue = 3;
    auto block = makeBlock (processor, 64, noiseAt);
    process (processor, block);

    ASSERT_FALSE (cab.selectedWhenProcessed.empty());
    EXPECT_EQ (cab.selectedWhenProcessed.back(), 3);
    EXPECT_EQ (processor.appliedCabIrValue.load(), 3);

    // No cabinet switches the cabinet off, and the Vorlex drive with it; a cabinet back on again.
    const auto isOff = [] (KorvaneProcessorModuleBase& module) { return module.getBypassParameter()->getValue() >= 0.5f; };
    processor.cabIrValue = 1;
    block = makeBlock (processor, 64, noiseAt);
    process (processor, block);
    EXPECT_EQ (cab.selectedWhenProcessed.back(), 1);
    EXPECT_TRUE (isOff (cab));
    EXPECT_TRUE (isOff (*processor.vorlexProcessor));

    processor.cabIrValue = 0;
    block = makeBlock (processor, 64, noiseAt);
    process (processor, block);
    EXPECT_FALSE (isOff (cab));
    EXPECT_FALSE (isOff (*processor.vorlexProcessor));

    processor.cabIrValue = 1;
    block = makeBlock (processor, 64, noiseAt);
    process (processor, block);

    // While the power is fully off nothing is handed over; the first block after it is.
    processor.set (PLUGIN_BYPASS_INVERSE_ID, 0.0f);
    processor.prepareToPlay (48000.0, 64);
    processor.cabIrValue = 4;
    block = makeBlock (processor, 64, noiseAt);
    process (processor, block);
    EXPECT_EQ (processor.appliedCabIrValue.load(), 1);

    processor.set (PLUGIN_BYPASS_INVERSE_ID, 1.0f);
    block = makeBlock (processor, 64, noiseAt);
    process (processor, block);
    EXPECT_EQ (processor.appliedCabIrValue.load(), 4);
    EXPECT_EQ (cab.selectedWhenProcessed.back(), 4);
}

TEST (AudioBlockPath, GateOffComputesAndAppliesNoGains)
{
    struct Case
    {
        const char* name;
        bool gateOn;
    };

    for (const auto& c : { Case { "gate off", false }, Case { "gate on", true } })
    {
        SCOPED_TRACE (c.name);
        FamilyTest::Processor processor;
        setUp (processor, 1, 1, true);
        processor.set (Params::GATE_ON_ID, c.gateOn ? 1.0f : 0.0f);
        processor.set (Params::GATE_THRESHOLD_ID, -20.0f);

        // A signal far below the threshold: the gate, if it runs, holds it down.
        for (int b = 0; b < 20; ++b)
        {
            auto block = makeBlock (processor, 64, [] (int, int i) { return 0.001f * std::sin (0.3f * (float) i); });
            process (processor, block);
        }

        const auto gainsTouched = processor.gate.fastEnvelope.linkedEnvelope[0] != 0.0f;
        EXPECT_EQ (gainsTouched, c.gateOn);
        EXPECT_EQ (processor.amp().lastInput.getMagnitude (0, 64) > 5.0e-4f, ! c.gateOn);
        EXPECT_EQ (processor.lastGateThresholdDb == -20.0f, c.gateOn);
    }
}

TEST (AudioBlockPath, SwitchingTheGateOnMidNoteDoesNotClick)
{
    // A 220 Hz note passes the chain unchanged; the gate is switched on part-way through it.
    // Before, the gate started from its closed floor and reopened within a fraction of a
    // millisecond: a sample step many times the note's own largest step.
    struct Case
    {
        const char* name;
        float amplitude, thresholdDb, mode;
    };

    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;
    constexpr float frequency = 220.0f;

    for (const auto& c : { Case { "loud note, soft mode", 0.25f, -60.0f, 0.0f },
                           Case { "loud note, hard mode", 0.25f, -60.0f, 1.0f },
                           Case { "note under the threshold, soft mode", 0.01f, -20.0f, 0.0f },
                           Case { "note under the threshold, hard mode", 0.01f, -20.0f, 1.0f } })
    {
        SCOPED_TRACE (c.name);
        FamilyTest::Processor processor;
        processor.set (Params::GATE_MODE_ID, c.mode);
        processor.set (Params::GATE_THRESHOLD_ID, c.thresholdDb);
        setUp (processor, 1, 1, true, rate, blockSize, Modules::switchedOff);

        const auto normalStep = 2.0f * juce::MathConstants<float>::pi * frequency / (float) rate * c.amplitude;
        float previous = 0.0f, largestStepBefore = 0.0f, largestStepAfter = 0.0f;
        int n = 0;

        for (int b = 0; b < 200; ++b)
        {
            const bool gateOn = b >= 100;
            processor.set (Params::GATE_ON_ID, gateOn ? 1.0f : 0.0f);
            auto block = makeBlock (processor, blockSize, [&] (int, int i) {
                return c.amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * frequency * (float) (n + i) / (float) rate);
            });
            n += blockSize;
            process (processor, block);

            for (int i = 0; i < blockSize; ++i)
            {
                const auto step = std::abs (block.getSample (0, i) - previous);
                previous = block.getSample (0, i);
                if (b >= 50) // past the power-on fade
                    (gateOn ? largestStepAfter : largestStepBefore) = juce::jmax (gateOn ? largestStepAfter : largestStepBefore, step);
            }
        }

        EXPECT_NEAR (largestStepBefore, normalStep, 0.05f * normalStep);
        EXPECT_LE (largestStepAfter, 1.1f * normalStep);
    }
}

TEST (AudioBlockPath, HostBlockLongerThanPreparedRunsInPreparedSizePieces)
{
    FamilyTest::Processor processor;
    setUp (processor, 2, 2, false, 48000.0, 64, Modules::switchedOff);

    auto block = makeBlock (processor, 1000, [] (int c, int) { return c == 0 ? 0.25f : -0.5f; });
    process (processor, block);

    EXPECT_EQ (processor.amp().longestBlock, 64);
    EXPECT_NEAR (block.getSample (0, 999), 0.25f, 1.0e-3f);
    EXPECT_NEAR (block.getSample (1, 999), -0.5f, 1.0e-3f);
}

TEST (AudioBlockPath, EmptyBlocksAndMissingChannelsAreLeftAlone)
{
    FamilyTest::Processor processor;
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> unprepared (2, 32);
    unprepared.clear();
    unprepared.setSample (0, 0, 1.0f);
    processor.processBlock (unprepared, midi);
    EXPECT_EQ (unprepared.getMagnitude (0, 32), 0.0f);

    processor.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    processor.processBlockBypassed (empty, midi);
    juce::AudioBuffer<float> noChannels;
    processor.processBlock (noChannels, midi);
}

// In the mono input mode, which of two inputs play is latched and a change of it ramps: a second
// input that flickers between exact digital silence and a faint hum, block by block, once moved
// the amplifier's drive by 6 dB from one block to the next.
TEST (AudioBlockPath, ASecondInputFlickeringBetweenSilenceAndSignalNeverStepsTheDrive)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;
    constexpr float guitar = 0.4f, hum = 0.002f;
    const auto blocksIn = [] (double seconds) { return (int) std::ceil (seconds * rate / blockSize); };

    struct Stretch
    {
        const char* name;
        int blocks;
        bool (*secondPlays) (int block);
        float settlesAt; // the guitar's gain at the stretch's end; 0 for no check
    };

    const auto sumGain = std::pow (10.0f, -0.3f);
    const Stretch stretches[] = {
        { "second input silent from the start: the guitar alone", 20, [] (int) { return false; }, 1.0f },
        { "hum comes in: both summed", 20, [] (int) { return true; }, sumGain },
        { "hum flickers every block", blocksIn (1.0), [] (int b) { return b % 2 == 0; }, sumGain },
        { "hum flickers every three blocks", blocksIn (1.0), [] (int b) { return b % 3 == 0; }, sumGain },
        { "silent for good: the guitar alone again", blocksIn (0.6), [] (int) { return false; }, 1.0f },
        { "hum back", 20, [] (int) { return true; }, sumGain },
        { "hum gone again", blocksIn (0.6), [] (int) { return false; }, 1.0f },
    };

    FamilyTest::Processor processor;
    setUp (processor, 2, 2, true, rate, blockSize);
    ASSERT_EQ (processor.getChannelConfig(), KorvaneProcessorBase::MonoToStereo);

    auto previousGain = -1.0f;
    for (const auto& stretch : stretches)
    {
        SCOPED_TRACE (stretch.name);
        auto largestStep = 0.0f;

        for (int b = 0; b < stretch.blocks; ++b)
        {
            const auto second = stretch.secondPlays (b) ? hum : 0.0f;
            auto block = makeBlock (processor, blockSize, [&] (int c, int) { return c == 0 ? guitar : second; });
            process (processor, block);

            // What reaches the amplifier, as a gain on the guitar (the hum adds at most 0.5 %).
            const auto& chainInput = processor.amp().lastInput;
            for (int i = 0; i < blockSize; ++i)
            {
                const auto gain = chainInput.getSample (0, i) / guitar;
                if (previousGain >= 0.0f)
                    largestStep = std::max (largestStep, std::abs (gain - previousGain));
                previousGain = gain;
            }
        }

        // A 5 ms ramp of 6 dB moves by about 0.002 a sample; a step moved by 0.5 at once.
        EXPECT_LT (largestStep, 0.02f);
        EXPECT_NEAR (previousGain, stretch.settlesAt, 0.006f);
    }

    // A pause in the playing, both inputs silent: the next note starts at the gain the last had.
    for (int b = 0; b < blocksIn (0.6); ++b)
    {
        auto silence = makeBlock (processor, blockSize, [] (int, int) { return 0.0f; });
        process (processor, silence);
    }
    auto note = makeBlock (processor, blockSize, [&] (int c, int) { return c == 0 ? guitar : 0.0f; });
    process (processor, note);
    EXPECT_FLOAT_EQ (processor.amp().lastInput.getSample (0, 0), guitar);
}
