/*
 * Plays signals block by block through a two-channel reverb module and checks its mixing, fades,
 * decay, pre-delay, limits and block handling. The Fixture owns the settings and the module that
 * reads them, so a test changes f.state or f.size and the next run picks the change up. Preparing
 * happens in the Fixture's constructor, before those changes. The module keeps its tail and gain
 * ramps between runs, so many tests depend on the order of their runs.
 */
#include <gtest/gtest.h>
#include "edition/GemelSubbandReverbConfig.h"
#include "KX_dsp_modules/subband_reverb/SubbandDualMonoReverbProcessor.h"
#include "common/TestSignals.h"

#include <cmath>
#include <numeric>
#include <random>

namespace
{
using Module = kx::SubbandDualMonoReverbProcessor;

constexpr int blockSize = 256;

/** The state the product fills from its developer defaults, with the reverb on. */
struct Fixture
{
    explicit Fixture (double rateToUse = 48000.0, int preparedBlockSize = blockSize)
        : rate (rateToUse), hostBlockSize (preparedBlockSize)
    {
        state.enabled = true;
        state.mix = 0.242f;
        state.spring = 0.812f;
        state.periodMs = 35.0f;
        state.diffusion = 0.25f;
        state.count = 800;
        state.eqPeakQ = 0.707f;
        state.rt20MinSec = 0.26f;
        state.rt20MaxSec = 0.78f;
        state.gainDb = -6.0f;
        state.predelayMs = 45.5f;
        state.drySkew = 1.3f;
        // The module reads the size through this pointer, so assigning to f.size is enough to
        // change it.
        state.size = &size;

        module = std::make_unique<Module> (state, [] { return std::make_unique<TonewickGemel::GemelSubbandReverbConfig>(); });
        module->prepareToPlay (rate, preparedBlockSize);
    }

    /** Runs a signal through the module in blocks; every channel gets the same input unless
        channel-specific input is given. */
    std::vector<std::vector<float>> run (const std::vector<std::vector<float>>& input)
    {
        const auto channels = (int) input.size();
        const auto length = (int) input[0].size();
        std::vector<std::vector<float>> output (input);
        juce::AudioBuffer<float> buffer (channels, hostBlockSize);
        juce::MidiBuffer midi;

        // Blocks follow each other without a gap and the last may be short: 1000 samples in blocks
        // of 256 end with one of 232. All channels must be as long as the first.
        for (int start = 0; start < length; start += hostBlockSize)
        {
            const auto n = std::min (hostBlockSize, length - start);
            // Old contents need not be kept, as the copy below overwrites each channel; the last
            // argument lets a shorter block reuse the memory.
            buffer.setSize (channels, n, false, false, true);
            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, input[(size_t) ch].data() + start, n);

            module->processBlock (buffer, midi);

            for (int ch = 0; ch < channels; ++ch)
                std::copy_n (buffer.getReadPointer (ch), n, output[(size_t) ch].begin() + start);
        }
        return output;
    }

    std::vector<float> runMono (const std::vector<float>& input) { return run ({ input })[0]; }

    int samples (double seconds) const { return (int) (seconds * rate); }

    double rate;
    int hostBlockSize;
    kx::SubbandReverbState state;
    std::atomic<float> size { 0.52f };
    // Declared last so that it is destroyed first, while the state and size it refers to still
    // exist.
    std::unique_ptr<Module> module;
};

using test_support::noise;
using test_support::rms;

// Each step looks back one sample, so begin is raised to at least 1. For a later begin the jump
// into the range counts as well.
float largestStep (const std::vector<float>& x, int begin, int end)
{
    float step = 0.0f;
    for (int i = std::max (begin, 1); i < end; ++i)
        step = std::max (step, std::abs (x[(size_t) i] - x[(size_t) i - 1]));
    return step;
}

// Returns -1 if nothing exceeds the threshold. In the pre-delay test that makes the reference
// onset -1001, which its check for a positive value catches.
int firstAbove (const std::vector<float>& x, int begin, float threshold)
{
    for (int i = begin; i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) > threshold)
            return i;
    return -1;
}
} // namespace

TEST (SubbandDualMonoReverbProcessor, BuildsOneConfiguredReverbPerChannelAndReportsNoLatency)
{
    kx::SubbandReverbState state;
    int calls = 0;
    Module module (state, [&calls] { ++calls; return std::make_unique<TonewickGemel::GemelSubbandReverbConfig>(); });

    // The factory runs once per channel, already in the constructor and before prepareToPlay.
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (module.getName(), "SubbandReverbDualMono");
    EXPECT_EQ (module.getChannel (0).getName(), "SubbandReverbPre");
    EXPECT_EQ (module.getChannel (1).getConfig().getDisplayName(), "Subband Reverb");
    EXPECT_DOUBLE_EQ (module.getTailLengthSeconds(), 8.0);
    EXPECT_EQ (module.getTotalNumInputChannels(), 2);

    using Set = juce::AudioChannelSet;
    struct Layout { Set in, out; bool supported; };
    for (const auto& l : { Layout { Set::mono(), Set::mono(), true }, Layout { Set::stereo(), Set::stereo(), true },
                           Layout { Set::mono(), Set::stereo(), false }, Layout { Set::create5point1(), Set::create5point1(), false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (l.in);
        layout.outputBuses.add (l.out);
        EXPECT_EQ (module.isBusesLayoutSupported (layout), l.supported);
    }

    // The wet path is a tail and the dry path is not delayed: nothing for a host to compensate.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        module.prepareToPlay (rate, blockSize);
        EXPECT_EQ (module.getLatencySamples(), 0) << rate;
    }
}

TEST (SubbandDualMonoReverbProcessor, MixZeroLeavesTheInputSampleAlignedAndOffIsBitIdentical)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        Fixture f (rate);
        f.state.mix = 0.0f;
        const auto input = noise (f.samples (0.2));
        const auto output = f.runMono (input);

        // The mix was 0.242 when the module was prepared and changed to 0 afterwards. Equality
        // from the first sample on shows that no ramp from the older value is heard.
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (output[i], input[i]) << rate << " Hz, sample " << i;
    }

    Fixture f;
    f.state.enabled = false;
    const auto input = noise (f.samples (0.1));
    EXPECT_EQ (f.runMono (input), input);
}

TEST (SubbandDualMonoReverbProcessor, AnImpulseDecaysByTwentyDecibelsPerRt20AcrossTheSizeRange)
{
    // Size 0 gives the shortest decay of the range, size 1 the longest.
    struct Case { float size, rt20; };
    for (const auto& c : { Case { 0.0f, 0.26f }, Case { 1.0f, 0.78f } })
    {
        Fixture f;
        f.size = c.size;
        // Fully wet, the dry gain is 1 - 1^1.3 = 0. With no gain change or pre-delay either, the
        // measured slope belongs to the tail alone.
        f.state.mix = 1.0f;
        f.state.gainDb = 0.0f;
        f.state.predelayMs = 0.0f;

        std::vector<float> input ((size_t) f.samples (0.3 + 1.5 * c.rt20), 0.0f);
        input[0] = 1.0f;
        const auto out = f.runMono (input);

        const auto slope = test_support::levelSlopeDbPerSecond (out, f.rate, f.samples (0.2), f.samples (0.02));

        // Size 0 should fall by about 77 dB per second and size 1 by about 26, each within 15
        // percent.
        const double expectedSlope = -20.0 / c.rt20;
        EXPECT_NEAR (slope, expectedSlope, 0.15 * std::abs (expectedSlope)) << "size " << c.size;
    }
}

TEST (SubbandDualMonoReverbProcessor, SwitchingOffFadesInsteadOfCuttingAndSwitchingOnRampsFromDry)
{
    Fixture f;
    // The float 0.01f is slightly below 0.01, so widening it to double gives 479.99999 and the
    // floor is 479, not 480. Computing it in plain double or plain float could shift the ramp end
    // by a sample.
    const auto ramp = (int) std::floor ((double) (float) f.rate * (double) 0.01f);
    ASSERT_EQ (ramp, 479);

    // Without resonators the wet path is silent, so a steady input shows the dry gain alone.
    f.state.count = 0;
    f.state.mix = 0.5f;
    // The dry gain is 1 - mix^drySkew: 0.5^1.3 is about 0.406, which leaves 0.594.
    const auto dryAtHalfMix = 1.0f - std::pow (0.5f, 1.3f);
    const std::vector<float> ones ((size_t) f.samples (0.1), 1.0f);

    auto out = f.runMono (ones);
    EXPECT_NEAR (out.back(), dryAtHalfMix, 1e-6f);

    f.state.enabled = false;
    out = f.runMono (ones);
    EXPECT_NEAR (out.front(), dryAtHalfMix, 0.01f) << "the dry level must not step to unity";
    // A straight ramp from 0.594 to 1 over 479 samples moves about 0.00085 per sample; one percent
    // is allowed for rounding. A sudden switch would show up as a step of 0.406.
    EXPECT_LE (largestStep (out, 0, ramp + 1), 1.01f * (1.0f - dryAtHalfMix) / (float) ramp);
    EXPECT_FALSE (f.module->getChannel (0).isWetPathRunning());
    EXPECT_EQ (out.back(), 1.0f);

    // The previous run ended at a gain of exactly 1, so the ramp back down has to begin there.
    f.state.enabled = true;
    out = f.runMono (ones);
    EXPECT_NEAR (out.front(), 1.0f, 0.01f) << "switching on starts from the dry level it left";
    EXPECT_LE (largestStep (out, 0, ramp + 1), 1.01f * (1.0f - dryAtHalfMix) / (float) ramp);
    EXPECT_NEAR (out.back(), dryAtHalfMix, 1e-6f);

    // A ringing tail fades over the ramp rather than stopping dead, then the input passes as is.
    f.state.count = 800;
    f.state.mix = 1.0f;
    f.runMono (noise (f.samples (0.3)));
    const std::vector<float> silence ((size_t) f.samples (0.05), 0.0f);
    const auto before = f.runMono (silence);
    // The last 96 samples, 2 ms, give the tail level just before the switch, against which the
    // fade is measured.
    const auto tailLevel = rms (before, (int) before.size() - 96, (int) before.size());
    ASSERT_GT (tailLevel, 1e-3);

    f.state.enabled = false;
    out = f.runMono (silence);
    // On a straight ramp the gain is still about 0.8 after 96 samples, and it is below about 0.1
    // in the last 48. The limits of 0.5 and 0.2 leave room for the tail's own movement.
    EXPECT_GT (rms (out, 0, 96), 0.5 * tailLevel);
    EXPECT_LT (rms (out, ramp - 48, ramp), 0.2 * tailLevel);
    for (int i = ramp; i < (int) out.size(); ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f) << i;

    const auto input = noise (f.samples (0.05), 7);
    EXPECT_EQ (f.runMono (input), input);
}

TEST (SubbandDualMonoReverbProcessor, SwitchingBackOnStartsFromSilenceAndResetSilences)
{
    Fixture f;
    f.state.mix = 1.0f;
    const std::vector<float> silence ((size_t) f.samples (0.2), 0.0f);

    // Off long enough to stand aside, then on again: the old tail must not come back.
    f.runMono (noise (f.samples (0.3)));
    f.state.enabled = false;
    // 0.2 s of silence is 9600 samples, far beyond the 479-sample fade, so the wet path has
    // stopped before it is switched on again.
    f.runMono (silence);
    f.state.enabled = true;
    for (const auto v : f.runMono (silence))
        ASSERT_EQ (v, 0.0f);

    f.runMono (noise (f.samples (0.3)));
    // Here the reverb stays switched on, so the silence that follows must come from the reset and
    // not from a fade.
    f.module->reset();
    for (const auto v : f.runMono (silence))
        ASSERT_EQ (v, 0.0f);
}

TEST (SubbandDualMonoReverbProcessor, ResetSmoothersJumpsToTheTargetsOfTheCurrentState)
{
    Fixture f;
    f.state.count = 0;
    f.state.mix = 0.5f;
    const std::vector<float> ones ((size_t) blockSize, 1.0f);

    f.module->resetSmoothers();
    // One block of 256 samples is shorter than the 479-sample ramp. Without the jump the gain
    // would still be moving at its end, and front and back would differ.
    const auto out = f.runMono (ones);
    EXPECT_FLOAT_EQ (out.front(), 1.0f - std::pow (0.5f, 1.3f));
    EXPECT_FLOAT_EQ (out.back(), out.front());

    // Off: nothing left to fade, the next block passes untouched.
    f.state.enabled = false;
    f.module->resetSmoothers();
    EXPECT_EQ (f.runMono (ones), ones);
}

TEST (SubbandDualMonoReverbProcessor, ChannelsAreIndependentIdenticalReverbsAndExtraChannelsPass)
{
    Fixture f;
    f.state.mix = 0.7f;
    const auto a = noise (f.samples (0.3), 1);
    const std::vector<float> zeros (a.size(), 0.0f);
    const auto extra = noise ((int) a.size(), 3);

    // The module has two reverbs, so the third channel must come out exactly as it went in.
    const auto same = f.run ({ a, a, extra });
    EXPECT_EQ (same[0], same[1]);
    EXPECT_EQ (same[2], extra);
    EXPECT_GT (rms (same[0], f.samples (0.1), (int) a.size()), 0.0);

    // Clears the tail that the first run left in both channels; otherwise the silent right channel
    // would still ring and say nothing about leakage from the left.
    f.module->reset();
    const auto leftOnly = f.run ({ a, zeros });
    for (const auto v : leftOnly[1])
        ASSERT_EQ (v, 0.0f);
}

TEST (SubbandDualMonoReverbProcessor, PreDelayIsHeldWithinTheLine)
{
    // Onset of the wet signal relative to no pre-delay, in samples at 48 kHz.
    struct Case { float predelayMs; int expectedShift; };
    // 10 ms is 480 samples. 300 ms would be 14400 but is held to 10079, one sample short of 210
    // ms, and a negative time counts as none.
    const Case cases[] = { { 10.0f, 480 }, { 300.0f, 10079 }, { -5.0f, 0 } };

    auto onset = [] (float predelayMs)
    {
        // A fresh module for each call, so neither a tail nor a ramp carries over from the
        // previous pre-delay.
        Fixture f;
        f.state.mix = 1.0f;
        f.state.predelayMs = predelayMs;
        // The impulse arrives once the dry gain has ramped away.
        std::vector<float> input ((size_t) f.samples (0.3), 0.0f);
        input[1000] = 1.0f;
        // The search starts one sample after the impulse, so the impulse itself cannot be taken
        // for the onset. The result is the delay in samples from the impulse.
        return firstAbove (f.runMono (input), 1001, 1e-7f) - 1000;
    };

    // The wet path has a delay of its own even without pre-delay. Subtracting this reference
    // leaves the shift caused by the setting.
    const auto reference = onset (0.0f);
    ASSERT_GT (reference, 0);
    for (const auto& c : cases)
        EXPECT_EQ (onset (c.predelayMs) - reference, c.expectedShift) << c.predelayMs << " ms";
}

TEST (SubbandDualMonoReverbProcessor, UnusableSettingsAreHeldSafe)
{
    Fixture f;
    f.state.mix = std::numeric_limits<float>::quiet_NaN();
    f.state.rt20MinSec = std::numeric_limits<float>::quiet_NaN();
    f.state.periodMs = -3.0f;
    f.state.count = 1000000;
    f.state.eqPeakFreqHz = 1.0e9f;
    f.state.eqPeakGainDB = std::numeric_limits<float>::infinity();
    f.state.eqLpFreqHz = 5.0f;
    f.state.eqHpQ = 0.0f;
    f.state.gainDb = 1000.0f;
    f.size = std::numeric_limits<float>::quiet_NaN();

    for (const auto v : f.runMono (noise (f.samples (0.3))))
        ASSERT_TRUE (std::isfinite (v));

    // Reads the limited values straight from the state, without the module, so the limits
    // themselves can be checked as well as the finite output.
    const auto settings = kx::SubbandReverbProcessor<1>::readSettings (f.state, f.rate);
    EXPECT_EQ (settings.count, 2000);
    EXPECT_EQ (settings.periodMs, 1.0f);
    // Just under half the sample rate: 48000 / 2 - 1.
    EXPECT_EQ (settings.peakFreq, 23999.0f);
    EXPECT_GE (settings.rt20, 0.05f);
    // 1000 dB is held to 24 dB, a factor of 10^1.2 or about 15.8.
    EXPECT_FLOAT_EQ (settings.wetGain, std::pow (10.0f, 1.2f));
}

TEST (SubbandDualMonoReverbProcessor, ABlockLongerThanAnnouncedSoundsLikeTheSameAudioInAnnouncedBlocks)
{
    const auto input = noise (20000);

    Fixture announced (48000.0, 64);
    const auto expected = announced.runMono (input);

    Fixture longer (48000.0, 64);
    // Changed after preparing, so the module was told 64 but receives 1500 at a time. 1500 is not
    // a multiple of 64 (23 * 64 = 1472), so block edges do not line up with those of the other
    // run, yet the samples must match exactly.
    longer.hostBlockSize = 1500;
    const auto output = longer.runMono (input);

    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (output[i], expected[i]) << i;
}
