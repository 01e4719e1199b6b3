/*
 * Checks the drive core by numbers: its embedded network loads, its filter and state step fit the
 * sample rate, and its output follows a recursion computed separately here. Both the core and
 * referenceDrive use the compiled-in network text, so the reference can predict what process must
 * return for a given input, rate and amount. The core works in place, so tests keep a copy of the
 * input to compare with. Two tests also read the JSON asset by a relative path and so depend on
 * the working directory.
 */
#include <gtest/gtest.h>

#include "VorlexTestSignals.h"
#include "Tonewick_core/vorlex/SpeakerDynamicsSTN.h"
#include "Tonewick_core/vorlex/SpeakerNetworkStep.h"
#include "Tonewick_core/vorlex/Vorlex1DSP.h"

#include "VorlexModelData.h"

#include <cstring>
#include <limits>

using namespace vorlex_test;

namespace
{
const double allRates[] { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

/** Runs the samples through the core in blocks of the given length, in place. */
void processInBlocks (Vorlex1DSP& core, std::vector<float>& samples, int blockLength)
{
    // The last block takes what remains: 4000 samples in blocks of 128 give 31 full blocks and one
    // of 32. The length must be above zero, or start would not advance.
    for (size_t start = 0; start < samples.size(); start += (size_t) blockLength)
        core.process (samples.data() + start, (int) std::min ((size_t) blockLength, samples.size() - start));
}

/** The drive's recursion written out from its definition, with the low-pass in closed form:
    b0 = b1 = t / (1 + t), a1 = (t - 1) / (t + 1), t = tan (0.42 pi). Returns the output. */
std::vector<float> referenceDrive (const std::vector<float>& input, double sampleRate, float amount)
{
    int numBytes = 0;
    const auto* text = VorlexModelData::getNamedResource ("Vorlex1_STN_json", numBytes);
    SpeakerDynamicsSTN network;
    EXPECT_TRUE (loadSpeakerDynamicsSTN (text, (size_t) numBytes, network).wasOk());

    // 0.42 pi gives t of about 3.895, so b is 3.895 / 4.895 = 0.7957 and a1 is 2.895 / 4.895 =
    // 0.5914. The sample rate does not enter, because the cutoff is a fixed fraction of it.
    const double t = std::tan (0.42 * juce::MathConstants<double>::pi);
    const auto b = (float) (t / (1.0 + t)), a1 = (float) ((t - 1.0) / (t + 1.0));
    // The network's step belongs to 96 kHz, so at 48 kHz each sample has to cover two of them and
    // r is 2.
    const auto r = (float) (96000.0 / sampleRate);

    std::vector<float> output;
    float s = 0.0f, z = 0.0f;
    for (const auto x : input)
    {
        // The network sees the state left by the previous sample. z has to be computed after s,
        // because it uses the new filter output; swapping those two lines would give another
        // filter.
        const float in[2] { x, s };
        const auto u = s + r * network.forward (in);
        s = b * u + z;
        z = b * u - a1 * s;
        output.push_back (x + amount * (s - x));
    }
    return output;
}

std::string fileText (const char* path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path).loadFileAsString().toStdString();
}
} // namespace

TEST (VorlexModelData, HoldsTheNetworkFileByteForByteUnderItsNameOnly)
{
    int numBytes = -1;
    const auto* data = VorlexModelData::getNamedResource ("Vorlex1_STN_json", numBytes);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (numBytes, VorlexModelData::Vorlex1_STN_jsonSize);
    EXPECT_EQ (std::string (data, (size_t) numBytes), fileText ("assets/models/Vorlex1_STN.json"));
    // A terminator sits just past the counted bytes, so the size excludes it while the text can
    // still be read as a C string.
    EXPECT_EQ (data[numBytes], '\0');

    ASSERT_EQ (VorlexModelData::namedResourceListSize, 1);
    EXPECT_STREQ (VorlexModelData::namedResourceList[0], "Vorlex1_STN_json");
    EXPECT_STREQ (VorlexModelData::getNamedResourceOriginalFilename ("Vorlex1_STN_json"), "Vorlex1_STN.json");

    // Near misses: empty, one character short, wrong case, a trailing space, and the original file
    // name in place of the resource name.
    for (const char* name : { "", "Vorlex1_STN_jso", "vorlex1_STN_json", "Vorlex1_STN_json ", "Vorlex1_STN.json" })
    {
        numBytes = -1;
        EXPECT_EQ (VorlexModelData::getNamedResource (name, numBytes), nullptr) << name;
        EXPECT_EQ (numBytes, 0) << name;
        EXPECT_EQ (VorlexModelData::getNamedResourceOriginalFilename (name), nullptr) << name;
    }
    EXPECT_EQ (VorlexModelData::getNamedResource (nullptr, numBytes), nullptr);
}

TEST (Vorlex1DSP, LoadsTheCompiledInNetworkWithItsStartValues)
{
    Vorlex1DSP core;
    EXPECT_TRUE (core.isNetworkLoaded()) << core.getNetworkLoadResult().getErrorMessage();
    EXPECT_EQ (core.getAmount(), 0.4f);
    EXPECT_EQ (core.getStateStep(), 1.0f);
    EXPECT_EQ (core.getStateValue(), 0.0f);
}

TEST (Vorlex1DSP, StateStepIsTheNetworkRateOverTheSampleRate)
{
    struct Case { double rate; float step; };
    for (const auto& c : { Case { 96000.0, 1.0f }, Case { 48000.0, 2.0f }, Case { 44100.0, 2.17687f },
                           Case { 88200.0, 1.088435f }, Case { 192000.0, 0.5f } })
    {
        Vorlex1DSP core;
        core.prepareToPlay (c.rate);
        EXPECT_NEAR (core.getStateStep(), c.step, 1.0e-5f) << c.rate;
    }
}

TEST (Vorlex1DSP, LowPassIsTheSameAtEveryRateWithUnityGainAtDc)
{
    for (const auto rate : allRates)
    {
        const auto lp = Vorlex1DSP::designLowPass (rate);
        EXPECT_NEAR (lp.b0, 0.79570f, 1.0e-4f) << rate;
        EXPECT_EQ (lp.b0, lp.b1) << rate;
        EXPECT_NEAR (lp.a1, 0.59140f, 1.0e-4f) << rate;
        // The gain at DC of this filter is (b0 + b1) / (1 + a1), here 1.5914 / 1.5914. Any other
        // value would scale the state each time it goes round the recursion.
        EXPECT_NEAR ((lp.b0 + lp.b1) / (1.0f + lp.a1), 1.0f, 1.0e-6f) << rate;
    }
}

TEST (Vorlex1DSP, FollowsItsRecursionInAnyBlockingAtAnyAmount)
{
    struct Case { double rate; float amount; int blockLength; };
    // The block lengths cover the uneven cases: 7 leaves a last block of 3 samples, 1 carries the
    // state across a call per sample, and 4096 takes the whole signal in one call.
    for (const auto& c : { Case { 44100.0, 0.4f, 128 }, Case { 48000.0, 1.0f, 7 }, Case { 96000.0, 0.4f, 1 },
                           Case { 192000.0, 0.75f, 4096 } })
    {
        const auto input = noise (4000, 8.0f, 5);
        const auto expected = referenceDrive (input, c.rate, c.amount);

        Vorlex1DSP core;
        core.prepareToPlay (c.rate);
        core.setAmount (c.amount);
        auto output = input;
        processInBlocks (core, output, c.blockLength);

        float largestError = 0.0f;
        for (size_t i = 0; i < output.size(); ++i)
            largestError = std::max (largestError, std::abs (output[i] - expected[i]));
        EXPECT_LT (largestError, 1.0e-4f) << c.rate << " Hz, amount " << c.amount;

        // At amount 1 the output is the state itself.
        if (c.amount == 1.0f)
            EXPECT_NEAR (output.back(), core.getStateValue(), 1.0e-6f);
    }
}

TEST (Vorlex1DSP, AmountZeroPassesTheInputExactly)
{
    Vorlex1DSP core;
    core.prepareToPlay (48000.0);
    core.setAmount (0.0f);

    const auto input = noise (2048, 6.0f, 9);
    auto output = input;
    core.process (output.data(), (int) output.size());

    EXPECT_EQ (output, input);
    EXPECT_NE (core.getStateValue(), 0.0f); // the state moved all the same
}

TEST (Vorlex1DSP, AmountIsLimitedToZeroToOneAndNonFiniteValuesAreIgnored)
{
    struct Case { float set; float expected; };
    const auto inf = std::numeric_limits<float>::infinity();
    Vorlex1DSP core;
    // One core takes the cases in order, so an ignored value shows as the previous result. The
    // last case tells ignoring from limiting: -inf would be limited to 0, but 0.25 stays.
    for (const auto& c : { Case { 0.7f, 0.7f }, Case { -0.5f, 0.0f }, Case { 1.5f, 1.0f },
                           Case { std::numeric_limits<float>::quiet_NaN(), 1.0f }, Case { inf, 1.0f },
                           Case { 0.25f, 0.25f }, Case { -inf, 0.25f } })
    {
        core.setAmount (c.set);
        EXPECT_EQ (core.getAmount(), c.expected) << c.set;
    }
}

TEST (Vorlex1DSP, StaysBoundedAndSettlesAtEveryRate)
{
    for (const auto rate : allRates)
    {
        Vorlex1DSP core;
        core.prepareToPlay (rate);
        core.setAmount (1.0f);

        // Full-scale noise 20 dB up, a 40 Hz sine far beyond that, then silence.
        auto signal = noise ((int) rate, 10.0f, 17);
        const auto loud = sine ((int) rate / 2, 100.0f, 40.0, rate);
        signal.insert (signal.end(), loud.begin(), loud.end());
        // Taken before the silence is appended, so the peak check covers the 1.5 s of noise and
        // sine and the tail check covers the silence.
        const auto loudEnd = signal.size();
        signal.resize (signal.size() + (size_t) rate / 2, 0.0f);

        processInBlocks (core, signal, 256);

        ASSERT_TRUE (allFinite (signal)) << rate;
        const auto largest = largestMagnitude (signal.data(), (int) loudEnd);
        const auto tail = signal.data() + signal.size() - 1000;
        // A small spread over the last 1000 samples means the state has come to rest and does not
        // oscillate. The looser 0.01 bound on the level lets it rest slightly off zero.
        const auto tailSpread = *std::max_element (tail, tail + 1000) - *std::min_element (tail, tail + 1000);
        EXPECT_LT (largest, 3.5f) << rate;
        EXPECT_LT (std::abs (tail[999]), 0.01f) << rate;
        EXPECT_LT (tailSpread, 1.0e-6f) << rate;
    }
}

TEST (Vorlex1DSP, StateMovesAtTheSameSpeedAtEveryRate)
{
    // A 1 kHz drive is fast enough for the state to lag: its level shows how fast the state
    // moves. Without the rate's state step it would differ by the ratio of the rates.
    const auto levelAt = [] (double rate)
    {
        Vorlex1DSP core;
        core.prepareToPlay (rate);
        core.setAmount (1.0f);
        auto signal = sine ((int) (rate * 0.1), 1.0f, 1000.0, rate);
        core.process (signal.data(), (int) signal.size());
        // The first half, 50 cycles, is dropped as settling time. At 96 kHz that leaves samples
        // 4800 to 9599.
        const auto settled = (int) (rate * 0.05);
        return rms (signal.data() + settled, (int) signal.size() - settled);
    };

    const auto reference = levelAt (96000.0);
    for (const auto rate : allRates)
    {
        EXPECT_NEAR (levelAt (rate) / reference, 1.0f, 0.04f) << rate;
    }
}

TEST (Vorlex1DSP, ResetAndPrepareStartTheStateAfresh)
{
    const auto primer = noise (3000, 8.0f, 21);
    const auto probe = noise (512, 3.0f, 22);

    Vorlex1DSP fresh;
    fresh.prepareToPlay (48000.0);
    auto expected = probe;
    fresh.process (expected.data(), (int) expected.size());

    for (const bool viaPrepare : { false, true })
    {
        Vorlex1DSP core;
        core.prepareToPlay (48000.0);
        auto primed = primer;
        core.process (primed.data(), (int) primed.size());
        ASSERT_NE (core.getStateValue(), 0.0f);

        if (viaPrepare)
            core.prepareToPlay (48000.0);
        else
            core.reset();

        EXPECT_EQ (core.getStateValue(), 0.0f);
        auto output = probe;
        core.process (output.data(), (int) output.size());
        // Compared over a whole probe because the state value alone does not show the low-pass
        // memory; a leftover there would change the output although the state reads 0.
        EXPECT_EQ (output, expected) << (viaPrepare ? "prepareToPlay" : "reset");
    }
}

TEST (Vorlex1DSP, NetworkThatFailsToLoadLeavesTheSignalUntouched)
{
    const auto valid = fileText ("assets/models/Vorlex1_STN.json");
    auto wrongShape = valid;
    // The key with its quotes is 10 characters long. Renaming it keeps the text valid JSON but
    // takes away the expected shape entry.
    wrongShape.replace (wrongShape.find ("\"in_shape\""), 10, "\"in_shapes\"");

    for (const auto& text : { std::string(), std::string ("{"), std::string ("{\"in_shape\": [null, 2], \"layers\": []}"),
                              valid.substr (0, valid.size() / 2), wrongShape })
    {
        Vorlex1DSP core (text.data(), text.size());
        EXPECT_FALSE (core.isNetworkLoaded());
        EXPECT_TRUE (core.getNetworkLoadResult().getErrorMessage().contains ("speaker network"));

        core.prepareToPlay (48000.0);
        // Amount 1 would output the state alone, so an unchanged signal shows that process leaves
        // the buffer as it is rather than blending in an idle state.
        core.setAmount (1.0f);
        const auto input = noise (256, 2.0f, 3);
        auto output = input;
        core.process (output.data(), (int) output.size());
        EXPECT_EQ (output, input);
    }

    Vorlex1DSP fromText (valid.data(), valid.size());
    EXPECT_TRUE (fromText.isNetworkLoaded());
}

TEST (SpeakerNetworkStep, GivesTheLayeredNetworksStepUpToRounding)
{
    if (! SpeakerNetworkStep::isAvailable())
        GTEST_SKIP() << "this processor has no AVX2 and FMA";

    int numBytes = 0;
    const auto* text = VorlexModelData::getNamedResource ("Vorlex1_STN_json", numBytes);
    SpeakerDynamicsSTN network;
    ASSERT_TRUE (loadSpeakerDynamicsSTN (text, (size_t) numBytes, network).wasOk());
    SpeakerNetworkStep step;
    step.setWeights (network);

    // A grid over and well beyond the range the drive meets (tanh saturates both layers there).
    float largestError = 0.0f;
    // 65 values of x by 55 of s, 3575 pairs in all.
    for (float x = -12.0f; x <= 12.0f; x += 0.37f)
        for (float s = -3.0f; s <= 3.0f; s += 0.11f)
        {
            const float in[2] { x, s };
            largestError = std::max (largestError, std::abs (step.forward (x, s) - network.forward (in)));
        }
    EXPECT_LT (largestError, 2.0e-6f);

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Plain arithmetic would carry a NaN through; the step must turn it into exactly 0 whichever
    // input it arrives on.
    EXPECT_EQ (step.forward (nan, 0.0f), 0.0f);
    EXPECT_EQ (step.forward (0.0f, nan), 0.0f);
}
