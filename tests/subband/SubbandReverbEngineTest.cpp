/*
 * Drives a one-channel reverb engine with impulses, noise and a sine, and checks its decay rate,
 * spectrum, level, silence and resonator settings. makeEngine configures the rate and then builds
 * the resonators; run feeds samples in place and returns the output. An engine keeps its state
 * from one run to the next, and many tests rely on that to leave a tail ringing before they change
 * the count or reset. Where silence or repeatability is the point, the comparison is exact, with
 * no tolerance.
 */
#include <gtest/gtest.h>
#include "KX_dsp_modules/subband/SubbandReverbEngine.h"

#include "common/TestSignals.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <random>

namespace
{
using Engine = kx::SubbandReverbEngine<float, 1>;

// Tests fill this by position, so the order rt20, periodMs, spring, diffusion, count must stay as
// it is: { 2.0f, 35.0f, 0.5f, 0.5f, 0 } means no resonators.
struct Settings
{
    float rt20 = 1.0f, periodMs = 35.0f, spring = 0.5f, diffusion = 0.5f;
    int count = 800;
};

// The engine holds 8 MB of resonator rings: keep it off the stack.
std::unique_ptr<Engine> makeEngine (float rate, const Settings& s = {})
{
    auto engine = std::make_unique<Engine>();
    engine->configure (rate);
    engine->rebuildResonatorControls (s.rt20, s.periodMs, s.spring, s.diffusion, s.count);
    return engine;
}

// The same seed and length give the same samples, so tests that compare outputs can repeat an
// input, and a different seed gives fresh material.
std::vector<float> noise (size_t length, unsigned seed = 1)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> x (length);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

// The signal is taken by value, so the caller's input survives for later comparison. The engine
// has one channel, hence a pointer to a single sample is a whole frame of input for it.
std::vector<float> run (Engine& engine, std::vector<float> signal)
{
    for (auto& s : signal)
        engine.inPlace (&s);
    return signal;
}

// Covers begin up to but not including end. The range must not be empty, or the division becomes 0
// / 0.
double rms (const std::vector<float>& x, size_t begin, size_t end)
{
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (end - begin));
}

// A single-frequency Fourier sum from begin to the end of the signal. It is not divided by the
// length, so values can be compared only over the same range, as the band test does with its
// ratios.
double powerAt (const std::vector<float>& x, size_t begin, double frequency, double rate)
{
    std::complex<double> sum;
    for (size_t i = begin; i < x.size(); ++i)
        sum += (double) x[i] * std::polar (1.0, -2.0 * M_PI * frequency * (double) i / rate);
    return std::norm (sum);
}

// Tests for exact zeros: a NaN or the smallest residue fails, while negative zero passes.
bool allZero (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return v == 0.0f; });
}
} // namespace

TEST (SubbandReverbEngine, AnImpulseDecaysByTwentyDecibelsPerRt20)
{
    struct Case { float rate, rt20; };
    for (const auto& c : { Case { 48000.0f, 0.5f }, Case { 44100.0f, 1.0f }, Case { 96000.0f, 0.3f } })
    {
        auto engine = makeEngine (c.rate, { c.rt20, 35.0f, 0.5f, 0.5f, 800 });
        // The length leaves time for the build-up and then one and a half times rt20 of decay: at
        // 48 kHz with rt20 0.5 that is one second, or 48000 samples.
        std::vector<float> signal ((size_t) (c.rate * (0.25f + 1.5f * c.rt20)), 0.0f);
        signal[0] = 1.0f;
        const auto out = run (*engine, signal);

        // Least-squares slope of the level in 20 ms windows, once the tail has built up.
        const auto slope = test_support::levelSlopeDbPerSecond (out, c.rate, (int) (0.2f * c.rate), (int) (0.02f * c.rate));

        // An rt20 of 0.5 s means -40 dB per second, and the measured slope may differ by 4.
        const double expectedSlope = -20.0 / c.rt20;
        EXPECT_NEAR (slope, expectedSlope, 0.1 * std::abs (expectedSlope)) << c.rate << " Hz, rt20 " << c.rt20;
    }
}

TEST (SubbandReverbEngine, TheTailStaysInTheBandOfTheInput)
{
    const float rate = 48000.0f;
    auto engine = makeEngine (rate, { 1.0f, 35.0f, 0.5f, 0.5f, 2000 });

    std::vector<float> sine ((size_t) rate);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin (2.0 * M_PI * 1000.0 * (double) i / rate);
    const auto out = run (*engine, sine);

    // The remaining 24000 samples last half a second, in which each measured frequency completes
    // whole cycles (250 Hz makes 125). The steady 1 kHz tone therefore does not leak into the
    // other readings.
    const size_t settled = (size_t) (0.5f * rate);
    const double atInput = powerAt (out, settled, 1000.0, rate);
    // A floor on the level, so that the ratios below are not taken between two near-silent
    // readings.
    EXPECT_GT (rms (out, settled, out.size()), 0.01);
    for (double elsewhere : { 250.0, 700.0, 1400.0, 3000.0, 9000.0 })
        EXPECT_GT (10.0 * std::log10 (atInput / powerAt (out, settled, elsewhere, rate)), 30.0) << elsewhere << " Hz";
}

TEST (SubbandReverbEngine, WetLevelHardlyDependsOnCountOrRate)
{
    // The input normalisation (spreadScale) evens out the number of resonators per bin and
    // the FFT size of each rate. The input is noise low-passed at 8 kHz, the same band at
    // every rate.
    double reference = 0.0;
    struct Case { float rate; int count; };
    for (const auto& c : { Case { 48000.0f, 800 }, Case { 48000.0f, 2000 }, Case { 44100.0f, 800 }, Case { 96000.0f, 800 } })
    {
        auto input = noise ((size_t) (1.5f * c.rate));
        for (int stage = 0; stage < 2; ++stage)
        {
            // Built anew for each stage, so the second pass starts with clear filter memory. Two
            // passes make the slope above 8 kHz twice as steep.
            juce::dsp::IIR::Filter<float> lowPass (juce::dsp::IIR::Coefficients<float>::makeLowPass (c.rate, 8000.0f));
            for (auto& v : input)
                v = lowPass.processSample (v);
        }

        auto engine = makeEngine (c.rate, { 1.0f, 35.0f, 0.5f, 0.5f, c.count });
        const auto out = run (*engine, input);
        const auto settled = (size_t) (1.0f * c.rate);
        const double gainDb = 20.0 * std::log10 (rms (out, settled, out.size()) / rms (input, settled, input.size()));

        // The first case sets the reference and so passes trivially; the later ones must land
        // within 1 dB of it. Zero stands for "not set yet".
        if (reference == 0.0)
            reference = gainDb;
        EXPECT_NEAR (gainDb, reference, 1.0) << c.rate << " Hz, " << c.count << " resonators";
    }
}

TEST (SubbandReverbEngine, NoActiveResonatorGivesExactSilenceOnceDrained)
{
    auto engine = makeEngine (48000.0f, { 2.0f, 35.0f, 0.5f, 0.5f, 800 });
    run (*engine, noise (9600));

    engine->rebuildResonatorControls (2.0f, 35.0f, 0.5f, 0.5f, 0);
    EXPECT_EQ (engine->getCount(), 0);

    // The engine is still fed noise here, so the silence must come from having no resonators and
    // not from a silent input.
    const auto out = run (*engine, noise (48000, 2));
    // Frames made before the change still overlap into the output for up to one frame, 576 samples
    // at 48 kHz. The first 288 must therefore hold sound, and everything from 576 on must be zero.
    const auto drained = (size_t) engine->getFrameLength();
    EXPECT_FALSE (allZero ({ out.begin(), out.begin() + (long) drained / 2 })) << "the last frames still fade out";
    EXPECT_TRUE (allZero ({ out.begin() + (long) drained, out.end() }));

    auto silentFromTheStart = makeEngine (48000.0f, { 2.0f, 35.0f, 0.5f, 0.5f, 0 });
    EXPECT_TRUE (allZero (run (*silentFromTheStart, noise (48000, 3))));
}

TEST (SubbandReverbEngine, ResonatorsComingBackIntoUseStartSilent)
{
    auto engine = makeEngine (48000.0f, { 2.0f, 100.0f, 0.0f, 0.5f, 2000 });
    run (*engine, noise (24000));

    engine->rebuildResonatorControls (2.0f, 100.0f, 0.0f, 0.5f, 0);
    // 2000 samples outlast the 576-sample frame, so leftover output has drained before the
    // resonators return, and any sound after that could only come from old resonator contents.
    run (*engine, std::vector<float> (2000, 0.0f));

    engine->rebuildResonatorControls (2.0f, 100.0f, 0.0f, 0.5f, 2000);
    // Half a second of listening spans several 100 ms periods, enough for a stale loop to show
    // itself.
    EXPECT_TRUE (allZero (run (*engine, std::vector<float> (24000, 0.0f))));
}

TEST (SubbandReverbEngine, TwoEnginesBuiltAlikeSoundAlike)
{
    const Settings settings { 1.5f, 35.0f, 0.5f, 0.7f, 2000 };
    const auto input = noise (24000);

    auto first = makeEngine (48000.0f, settings);
    const auto firstOut = run (*first, input);

    // Built later, configured for another rate first and rebuilt from other settings on the
    // way: fixed seeds and a fresh draw per rebuild leave nothing of that behind.
    auto second = makeEngine (96000.0f, { 0.3f, 200.0f, 0.0f, 2.0f, 1500 });
    second->configure (48000.0f);
    second->rebuildResonatorControls (settings.rt20, settings.periodMs, settings.spring, settings.diffusion, settings.count);
    const auto secondOut = run (*second, input);

    // Without this check two silent outputs would count as equal.
    ASSERT_GT (rms (firstOut, 0, firstOut.size()), 0.01);
    EXPECT_EQ (firstOut, secondOut);
}

TEST (SubbandReverbEngine, ResetSilencesAndRestoresTheStartState)
{
    auto engine = makeEngine (48000.0f, { 2.3f, 35.0f, 0.5f, 0.5f, 2000 });
    std::vector<float> impulse (12000, 0.0f);
    impulse[0] = 1.0f;
    const auto fresh = run (*engine, impulse);

    auto loud = noise (24000);
    for (auto& v : loud)
        v *= 2.0f;
    run (*engine, loud);
    engine->reset();
    EXPECT_TRUE (allZero (run (*engine, std::vector<float> (48000, 0.0f))));

    // The silent run has moved the engine on from its start state, so a second reset is needed
    // before the impulse can match the first response sample for sample.
    engine->reset();
    EXPECT_EQ (run (*engine, impulse), fresh);
}

TEST (SubbandReverbEngine, ResetWithFewerActiveResonatorsLeavesNoTailForLater)
{
    // A reset clears the active resonators only; those that return later must still be silent.
    auto engine = makeEngine (48000.0f, { 2.3f, 35.0f, 0.5f, 0.5f, 2000 });
    run (*engine, noise (24000));
    engine->rebuildResonatorControls (2.3f, 35.0f, 0.5f, 0.5f, 300);
    // Resonators beyond the first 300 are out of use at this point, with the earlier noise
    // possibly still in their rings.
    engine->reset();
    engine->rebuildResonatorControls (2.3f, 35.0f, 0.5f, 0.5f, 2000);
    EXPECT_TRUE (allZero (run (*engine, std::vector<float> (24000, 0.0f))));
}

TEST (SubbandReverbEngine, TapsStayWithinTheRingsAndGainsStayStable)
{
    auto engine = makeEngine (48000.0f);

    for (float spring : { 0.0f, 0.5f, 1.0f })
        for (float diffusion : { 0.0f, 1.0f, 2.0f })
            for (float periodMs : { 1.0f, 35.0f, 250.0f })
            {
                // A hard case for the gains: a 250 ms loop that should fall 20 dB every 50 ms
                // loses 100 dB per pass, a gain of about 0.00001, which must still be above zero.
                engine->rebuildResonatorControls (0.05f, periodMs, spring, diffusion, Engine::maxResonators);
                int longest = 0;

                for (int i = 0; i < Engine::maxResonators; ++i)
                {
                    const auto& p = engine->getPrecomputed (i);
                    SCOPED_TRACE (testing::Message() << "spring " << spring << ", diffusion " << diffusion
                                                     << ", period " << periodMs << ", resonator " << i);
                    ASSERT_GE (p.outputTap, 0);
                    // The output may be read at once, but a feedback loop needs at least one hop
                    // of delay.
                    ASSERT_GE (p.loopTapA, 1);
                    ASSERT_GE (p.loopTapB, 1);
                    // A hop at 48 kHz is 96 samples or 2 ms, so a tap of 250 reaches 500 ms back.
                    ASSERT_LE (std::max ({ p.outputTap, p.loopTapA, p.loopTapB }), 250);
                    ASSERT_TRUE (p.loopGainA > 0.0f && p.loopGainA < 1.0f);
                    ASSERT_TRUE (p.loopGainB > 0.0f && p.loopGainB < 1.0f);
                    ASSERT_TRUE (std::isfinite (p.inputGain) && p.inputGain >= 0.0f);
                    // Cosine and sine must belong to the same angle, so that the mix is a pure
                    // rotation and does not change the energy.
                    ASSERT_NEAR (p.mixCos * p.mixCos + p.mixSin * p.mixSin, 1.0f, 1.0e-5f);
                    longest = std::max ({ longest, p.outputTap, p.loopTapA });
                }

                if (periodMs == 250.0f && spring == 1.0f)
                    EXPECT_GE (longest, 240) << "the longest period reaches close to the end of the ring";
            }
}

TEST (SubbandReverbEngine, SpringSetsTheStructure)
{
    auto engine = makeEngine (48000.0f);

    // Spring 1: the fixed structure, the angle D in the high branch and D / 2 in the low one
    // (odd resonators below 4.5 kHz), whose output delay is half its loop delay.
    engine->rebuildResonatorControls (1.0f, 35.0f, 1.0f, 1.2f, Engine::maxResonators);
    for (int i = 0; i < Engine::maxResonators; ++i)
    {
        const auto& c = engine->getControl (i);
        // With a diffusion of 1.2 an odd resonator at 2 kHz gets the angle 0.6, while its even
        // neighbour, or an odd one at 6 kHz, keeps 1.2.
        const bool lowBranch = c.frequencyHz < 4500.0f && i % 2 == 1;
        ASSERT_FLOAT_EQ (c.mixAngle, lowBranch ? 0.6f : 1.2f) << i;
        if (lowBranch)
            ASSERT_FLOAT_EQ (c.outputDelayMs, 0.5f * c.loopDelayMs) << i;
    }

    // Spring 0 with diffusion 2: a drawn period T = periodMs (1 - 2 u) turns negative for about
    // half the resonators, whose loops fall to one hop and whose output comes at once.
    engine->rebuildResonatorControls (1.0f, 35.0f, 0.0f, 2.0f, Engine::maxResonators);
    int negative = 0;
    for (int i = 0; i < Engine::maxResonators; ++i)
    {
        const auto& c = engine->getControl (i);
        const auto& p = engine->getPrecomputed (i);
        ASSERT_FLOAT_EQ (c.mixAngle, 2.0f) << i;
        // For example u = 0.75 gives 35 * (1 - 1.5) = -17.5 ms. Such a delay cannot be read from a
        // ring, so the taps must sit at their lower limits.
        if (c.loopDelayMs < 0.0f)
        {
            ++negative;
            ASSERT_EQ (p.loopTapA, 1) << i;
            ASSERT_EQ (p.loopTapB, 1) << i;
            ASSERT_EQ (p.outputTap, 0) << i;
        }
    }
    // u exceeds one half for about every second draw, so a share between 40 and 60 percent is
    // accepted.
    EXPECT_NEAR (negative, Engine::maxResonators / 2, Engine::maxResonators / 10);
}

TEST (SubbandReverbEngine, FramesFollowTheRateAndUnusableValuesAreHeldSafe)
{
    struct Case { float rate; int frame, hop, fftSize; };
    // A frame is 12 ms and a hop a sixth of it, both rounded down: 44100 * 0.012 = 529.2 gives
    // 529, and 529 / 6 gives 88. The unusable rates 0 and -1 give the frame that 8 kHz would, NaN
    // that of 48 kHz, and 1.0e9 that of 768 kHz.
    for (const auto& c : { Case { 44100.0f, 529, 88, 540 }, Case { 48000.0f, 576, 96, 576 }, Case { 96000.0f, 1152, 192, 1152 },
                           Case { 0.0f, 96, 16, 96 }, Case { -1.0f, 96, 16, 96 }, Case { NAN, 576, 96, 576 },
                           Case { 1.0e9f, 9216, 1536, 9216 } })
    {
        auto engine = makeEngine (c.rate, { NAN, NAN, NAN, NAN, 5000 });
        EXPECT_EQ (engine->getFrameLength(), c.frame) << c.rate;
        EXPECT_EQ (engine->getHopLength(), c.hop) << c.rate;
        EXPECT_EQ (engine->getFftSize(), c.fftSize) << c.rate;
        EXPECT_EQ (engine->getCount(), Engine::maxResonators);

        const auto out = run (*engine, noise (4000));
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return std::isfinite (v); })) << c.rate;
    }
}
