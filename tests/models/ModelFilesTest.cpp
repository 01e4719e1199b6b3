/*
 * Loads the model files from disk, checks them, and runs each network sample by sample on a
 * synthetic guitar take, comparing its output with the circuit simulation the network was trained
 * to follow. The error-to-signal ratio must stay close to the figure stored for that file in
 * model_metrics.json. Where there is no reference, at doubled rates and for full-scale noise, the
 * tests only ask for finite, bounded output. The amplifier, pedal and speaker tests share the
 * excerpt, error and loading helpers in the unnamed namespace.
 */
#include "GuitarDiGenerator.h"
#include "OverdrivePedalCircuit.h"
#include "SpeakerDriveCircuit.h"
#include "ValveAmpCircuit.h"
#include "neural_net/NeuralNet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace tonewick::circuits;

namespace
{
// The held-out take of the trainers' check (seed 3, 10 s), of which these tests run the first
// seconds; the figures they compare with are in model_metrics.json under "esr_first_4s".
constexpr uint32_t heldOutSeed = 3;
constexpr double heldOutSeconds = 10.0;
constexpr double excerptSeconds = 4.0;
// Left out of the error at the start of a take, while network and circuit settle from their
// initial states: about 21 ms at 96 kHz and 45 ms at 44.1 kHz.
constexpr size_t settleSamples = 2000;
// The gain input the amplifier networks see at knob 0 and knob 1. Positions between are linear, so
// knob 0.5 gives 0.059 + 0.87 * 0.5 = 0.494.
constexpr float paramMin = 0.059f, paramMax = 0.929f;
constexpr float pedalInputTrimDb = -4.8f;

// Numerical differences between this library and PyTorch (fast tanh, summation order).
double allowedEsr (double reported) { return reported * 1.1 + 0.002; }

// TONEWICK_MODELS_DIR in the environment checks a candidate set before it replaces the
// committed one.
std::string modelsDirectory()
{
    // A variable that is set but empty counts as unset and falls back to the directory compiled
    // in.
    const char* candidate = std::getenv ("TONEWICK_MODELS_DIR");
    return candidate != nullptr && *candidate != 0 ? candidate : TONEWICK_MODELS_DIR;
}

// The EXPECT checks record a failure without stopping, so the value is returned even when opening
// or parsing failed. Callers then meet an exception from at() on the missing key.
nlohmann::json readJson (const std::string& fileName)
{
    std::ifstream in (modelsDirectory() + "/" + fileName);
    EXPECT_TRUE (in.good()) << "cannot open " << fileName;
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json parsed;
    // Each str() returns a temporary that lives until the end of the full expression, so the
    // pointer stays valid for the whole call.
    const auto result = neural::parseJson (text.str().data(), text.str().size(), parsed);
    EXPECT_TRUE (result.wasOk()) << fileName << ": " << result.getErrorMessage();
    return parsed;
}

const nlohmann::json& metrics()
{
    // Read once, on the first call. Being static, it also keeps the returned reference valid for
    // the rest of the run.
    static const nlohmann::json all = readJson ("model_metrics.json");
    return all.at ("models");
}

// Generates the whole take and then cuts it, so the excerpt is the beginning of the same take the
// stored figures refer to. At 96 kHz that leaves 384000 samples; a shorter take, such as one of 3
// s, is kept as it is.
std::vector<float> heldOutExcerpt (double rate, double seconds = heldOutSeconds)
{
    GuitarDiSettings settings;
    settings.sampleRate = rate;
    settings.seed = heldOutSeed;
    settings.seconds = seconds;
    auto take = generateGuitarDi (settings);
    take.resize (std::min (take.size(), static_cast<size_t> (excerptSeconds * rate)));
    return take;
}

// Energy of the difference divided by energy of the reference: an estimate at 0.9 times the
// reference gives 0.01. The estimate must be at least as long as the reference, whose length
// drives the loop. The floor of 1e-30 avoids a division by zero when the reference is silent.
double esr (const std::vector<float>& reference, const std::vector<float>& estimate)
{
    double error = 0.0, energy = 0.0;
    for (size_t i = settleSamples; i < reference.size(); ++i)
    {
        const double d = static_cast<double> (reference[i]) - estimate[i];
        error += d * d;
        energy += static_cast<double> (reference[i]) * reference[i];
    }
    return error / std::max (energy, 1e-30);
}

bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

// Returns void because the ASSERT macros leave the function with a plain return. A failure here
// ends this helper, not the test that called it.
template <typename Model>
void loadRecurrent (const std::string& fileName, Model& model)
{
    nlohmann::json stateDict;
    auto result = neural::extractStateDict (readJson (fileName), stateDict);
    ASSERT_TRUE (result.wasOk()) << fileName << ": " << result.getErrorMessage();
    result = neural::loadRecurrentModel (stateDict, model);
    ASSERT_TRUE (result.wasOk()) << fileName << ": " << result.getErrorMessage();
}

template <int Units>
using AmpModel = neural::ModelT<float, 2, 1, neural::LSTMLayerT<float, 2, Units>, neural::DenseT<float, Units, 1>>;

using PedalModel = neural::ModelT<float, 1, 1, neural::LSTMLayerT<float, 1, 12, neural::SampleRateCorrection::integerDelay>,
                                  neural::DenseT<float, 12, 1>>;

using SpeakerNetwork = neural::ModelT<float, 2, 1, neural::DenseT<float, 2, 16>, neural::TanhActivationT<float, 16>,
                                      neural::DenseT<float, 16, 16>, neural::TanhActivationT<float, 16>,
                                      neural::DenseT<float, 16, 1>>;

// Checks the header against the compiled network type first, then runs the model at five knob
// positions. Units must equal the file's hidden_size, since the layer sizes are template arguments
// and cannot follow the file.
template <int Units>
void checkAmpModel (const std::string& fileName)
{
    const auto header = readJson (fileName).at ("model_data");
    EXPECT_EQ (header.at ("input_size"), 2);
    EXPECT_EQ (header.at ("model"), "SimpleRNN");
    EXPECT_EQ (header.at ("skip"), 0);
    EXPECT_EQ (header.at ("output_size"), 1);
    EXPECT_EQ (header.at ("unit_type"), "LSTM");
    EXPECT_EQ (header.at ("num_layers"), 1);
    EXPECT_EQ (header.at ("hidden_size"), Units);
    EXPECT_EQ (header.at ("bias_fl"), true);
    EXPECT_EQ (header.at ("sample_rate"), 96000);
    EXPECT_EQ (header.at ("parameters"), nlohmann::json::array ({ "gain" }));

    auto model = std::make_unique<AmpModel<Units>>();
    loadRecurrent (fileName, *model);

    const auto& reported = metrics().at (fileName);
    const auto input = heldOutExcerpt (96000.0);
    for (const float knob : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        // The circuit and the network get the same mapped value, for example 0.059 + 0.87 * 0.25 =
        // 0.2765 at knob 0.25.
        const float gain = paramMin + (paramMax - paramMin) * knob;
        const auto reference = ValveAmpCircuit (96000.0, gain).render (input);
        std::vector<float> output (input.size());
        // One instance serves all five knob positions, so the state left by the previous run has
        // to be cleared before the next.
        model->reset();
        for (size_t i = 0; i < input.size(); ++i)
        {
            const float in[2] = { input[i], gain };
            output[i] = model->forward (in);
        }
        ASSERT_TRUE (allFinite (output));

        std::ostringstream key;
        // The stream prints floats without trailing zeros, so the keys read "knob 0", "knob 0.25"
        // and "knob 1". They must match the metrics file letter for letter.
        key << "knob " << knob;
        const double expected = reported.at ("results").at (key.str()).at ("esr_first_4s");
        const double measured = esr (reference, output);
        EXPECT_LE (measured, allowedEsr (expected)) << fileName << ", " << key.str();
    }
}

// The drive's state recursion, as the speaker-drive module runs it at a host rate.
std::vector<float> runSpeakerDrive (SpeakerNetwork& network, const std::vector<float>& drive, double rate)
{
    // The network's output is a state change per sample at 96 kHz. Other rates scale it to keep
    // the change per second: 0.5 at 192 kHz, about 2.18 at 44.1 kHz.
    const float step = static_cast<float> (96000.0 / rate);
    // Coefficients of a one-pole low-pass with its corner at 0.42 of the sample rate: t is about
    // 3.895, b0 0.796 and a1 0.591. Its gain at DC is 2 * b0 / (1 + a1) = 1, so a steady state
    // passes unchanged.
    const float t = std::tan (0.42f * 3.1415927f);
    const float b0 = t / (1.0f + t), a1 = (t - 1.0f) / (t + 1.0f);
    float s = 0.0f, z = 0.0f;
    std::vector<float> states (drive.size());
    for (size_t i = 0; i < drive.size(); ++i)
    {
        const float in[2] = { drive[i], s };
        const float u = s + step * network.forward (in);
        // The filtered value is both the output and the state the network sees at the next sample,
        // so the low-pass sits inside the feedback loop. z must be updated after s, because it
        // uses the new s.
        s = b0 * u + z;
        z = b0 * u - a1 * s;
        states[i] = s;
    }
    return states;
}
} // namespace

TEST (ModelFilesTest, MainAmplifierModelLoadsAndMatchesItsCircuitAtEveryGain)
{
    checkAmpModel<40> ("Sable64_hs40.json");
}

TEST (ModelFilesTest, PerformanceAmplifierModelLoadsAndMatchesItsCircuitAtEveryGain)
{
    checkAmpModel<32> ("Sable64_perf32.json");
}

TEST (ModelFilesTest, PedalModelsLoadAndMatchTheirCircuitAtTheirRates)
{
    const std::map<double, std::string> files { { 44100.0, "Brightdrive_Pedal_v3_Gain02_EQv2_441.json" },
                                                { 48000.0, "Brightdrive_Pedal_v3_Gain02_EQv2_48.json" },
                                                { 88200.0, "Brightdrive_Pedal_v3_Gain02_EQv2_882.json" },
                                                { 96000.0, "Brightdrive_Pedal_v3_Gain02_EQv2.json" } };
    // -4.8 dB is a factor of about 0.575.
    const float trim = std::pow (10.0f, pedalInputTrimDb / 20.0f);
    for (const auto& [rate, fileName] : files)
    {
        SCOPED_TRACE (fileName);
        EXPECT_EQ (readJson (fileName).at ("model_data").at ("sample_rate"), static_cast<int> (rate));

        auto model = std::make_unique<PedalModel>();
        loadRecurrent (fileName, *model);
        // A recurrent delay of one sample, since each model runs at the rate it was made for.
        model->get<0>().prepare (1);

        auto input = heldOutExcerpt (rate);
        for (auto& v : input)
            v *= trim;
        // Rendered from the trimmed input, so circuit and network are driven at the same level.
        const auto reference = OverdrivePedalCircuit (rate).render (input);
        std::vector<float> output (input.size());
        for (size_t i = 0; i < input.size(); ++i)
            output[i] = model->forward (&input[i]);
        ASSERT_TRUE (allFinite (output));

        const auto& reported = metrics().at (fileName);
        const double measured = esr (reference, output);
        EXPECT_LE (measured, allowedEsr (reported.at ("results").at ("esr_first_4s")));
    }
}

// No circuit is compared here. The bounds on the peak catch a recursion that blows up as well as
// one that goes silent.
TEST (ModelFilesTest, PedalModelsStayFiniteWithTheRecurrentDelayOfDoubleRates)
{
    // 176.4 and 192 kHz hosts run the 88.2 and 96 kHz models with a delay of two.
    for (const auto& [hostRate, fileName] : std::map<double, std::string> {
             { 176400.0, "Brightdrive_Pedal_v3_Gain02_EQv2_882.json" }, { 192000.0, "Brightdrive_Pedal_v3_Gain02_EQv2.json" } })
    {
        auto model = std::make_unique<PedalModel>();
        loadRecurrent (fileName, *model);
        model->get<0>().prepare (2);
        auto input = heldOutExcerpt (hostRate, 3.0);
        float peak = 0.0f;
        for (auto& v : input)
        {
            // The pedal's input trim of -4.8 dB, rounded.
            const float x = v * 0.575f;
            const float y = model->forward (&x);
            ASSERT_TRUE (std::isfinite (y));
            peak = std::max (peak, std::abs (y));
        }
        EXPECT_LT (peak, 4.0f) << fileName;
        EXPECT_GT (peak, 0.01f) << fileName;
    }
}

TEST (ModelFilesTest, SpeakerDriveNetworkMatchesItsLoudspeakerAndStaysBounded)
{
    auto network = std::make_unique<SpeakerNetwork>();
    const auto result = neural::loadLayeredModel (readJson ("Vorlex1_STN.json"), *network);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    const auto& reported = metrics().at ("Vorlex1_STN.json");

    // The amplifier's reference at knob 0.5 after its make-up gain, through the 20 dB drive.
    GuitarDiSettings settings;
    settings.sampleRate = 96000.0;
    settings.seed = heldOutSeed;
    // This take is 4 s long in itself, while heldOutExcerpt cuts its 4 s from a longer one.
    settings.seconds = 4.0;
    auto drive = ValveAmpCircuit (96000.0, paramMin + (paramMax - paramMin) * 0.5f).render (generateGuitarDi (settings));
    for (auto& v : drive)
        v *= 1.8188763f * 10.0f;
    const auto states = runSpeakerDrive (*network, drive, 96000.0);
    ASSERT_TRUE (allFinite (states));
    EXPECT_LE (esr (SpeakerDriveCircuit::render (drive, 96000.0), states),
               allowedEsr (reported.at ("results").at ("96000 Hz").at ("esr")));

    // Full-scale noise after the drive's gain, at the coarsest and the finest host rate.
    std::mt19937 rng (8);
    std::uniform_real_distribution<float> noise (-10.0f, 10.0f);
    for (const double rate : { 44100.0, 192000.0 })
    {
        std::vector<float> x (static_cast<size_t> (rate));
        for (auto& v : x)
            v = noise (rng);
        const auto s = runSpeakerDrive (*network, x, rate);
        ASSERT_TRUE (allFinite (s)) << rate;
        // Finite values alone would not show a state that slowly drifts away, hence the bound on
        // each sample.
        for (const auto v : s)
            ASSERT_LT (std::abs (v), 10.0f) << rate;
    }
}
