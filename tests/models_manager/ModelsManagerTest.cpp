/*
 * Registers LSTM model files with the manager, builds their instances through prepare and checks
 * the result, using generated weights as well as the models compiled into the program. The order
 * is factory, then JSON, then prepare: registration checks the file's input size and finds the
 * weights, while prepare creates one instance per channel and can warm them up with a noise burst.
 * Other tests pin down that burst, the effect of warm-up on the model state, and the high-pass
 * filter for the model output.
 */
#include <gtest/gtest.h>

#include "KX_dsp_modules/models/ModelsManager.h"
#include "amp/GemelConfig.h"

#include <cmath>

using KorvaneDigital::DecibelsFullScale;
using KorvaneDigital::ModelsManager;
namespace AmpModels = KorvaneDigital::AmpModels;

namespace
{
const juce::Identifier mainId { "gemelMainId" };

/** Small, deterministic weights of a one-layer LSTM + dense state dict. */
nlohmann::json makeStateDict (int inputs, int units)
{
    // A linear congruential generator on wrapping 32-bit arithmetic. The top 24 bits divided by
    // 2^24 give 0 to just under 1, so weights lie from -0.3 to just under 0.3; the first is about
    // -0.158. The seed restarts at 1 in each makeStateDict call, so equal sizes give equal
    // weights.
    auto value = [seed = 1u] () mutable {
        seed = seed * 1664525u + 1013904223u;
        return ((float) (seed >> 8) / 16777216.0f - 0.5f) * 0.6f;
    };
    auto matrix = [&] (int rows, int columns) {
        auto m = nlohmann::json::array();
        for (int r = 0; r < rows; ++r)
        {
            auto row = nlohmann::json::array();
            for (int c = 0; c < columns; ++c)
                row.push_back (value());
            m.push_back (row);
        }
        return m;
    };
    auto vector = [&] (int size) {
        auto v = nlohmann::json::array();
        for (int i = 0; i < size; ++i)
            v.push_back (value());
        return v;
    };

    // PyTorch's names and layout: the four parts of an LSTM's gates are stacked, so 32 units give
    // 128 rows. Braced lists are evaluated left to right, which fixes the order in which the
    // weights are drawn.
    return { { "rec.weight_ih_l0", matrix (4 * units, inputs) }, { "rec.weight_hh_l0", matrix (4 * units, units) },
             { "rec.bias_ih_l0", vector (4 * units) },           { "rec.bias_hh_l0", vector (4 * units) },
             { "lin.weight", matrix (1, units) },                { "lin.bias", vector (1) } };
}

nlohmann::json makeModelFile (int inputs, int units)
{
    return { { "model_data", { { "input_size", inputs }, { "hidden_size", units }, { "unit_type", "LSTM" } } },
             { "state_dict", makeStateDict (inputs, units) } };
}

juce::Result registerText (ModelsManager& manager, const std::string& text)
{
    // The factory goes in before the data. The returned result is that of the JSON registration
    // alone.
    manager.registerFactoryForType<AmpModels::Lstm32> (mainId);
    return manager.registerJsonForType<AmpModels::Lstm32> (mainId, text.data(), (int) text.size());
}

// forward advances the recurrent state, so the value describes the model's state before the call,
// and a second call need not repeat it.
float firstOutput (AmpModels::Lstm32& model, float x, float gain)
{
    const float input[2] { x, gain };
    return model.forward (input);
}
} // namespace

TEST (ModelsManager, RegistrationFailuresCarryTheirMessageAndStoreNothing)
{
    // Each broken file starts as a valid one with a single part changed, so the message can be
    // traced to that part.
    auto fileWithInputSize1 = makeModelFile (2, 32);
    fileWithInputSize1["model_data"]["input_size"] = 1;
    auto withoutModelData = makeModelFile (2, 32);
    withoutModelData.erase ("model_data");
    auto inputSizeAsText = makeModelFile (2, 32);
    inputSizeAsText["model_data"]["input_size"] = "two";
    auto withoutWeights = makeModelFile (2, 32);
    withoutWeights.erase ("state_dict");

    const struct
    {
        const char* name;
        std::string text;
        // Compared as a prefix, because some messages end in the text of an exception or parser
        // error.
        const char* expectedStart;
    } cases[] = {
        { "input size 1 for a two-input type", fileWithInputSize1.dump(),
          "While registering RTNeural model gemelMainId: RTNeural model input size mismatch: expected 2, got 1" },
        { "no model_data", withoutModelData.dump(),
          "While registering RTNeural model gemelMainId: Exception verifying RTNeural input size: " },
        { "input size of the wrong JSON type", inputSizeAsText.dump(),
          "While registering RTNeural model gemelMainId: Exception verifying RTNeural input size: " },
        { "no weights", withoutWeights.dump(),
          "While registering RTNeural model gemelMainId: Invalid JSON format (expected weights or state_dict)" },
        { "not JSON", "{ this is not json", "Failed to parse JSON binary data for gemelMainId: " },
        { "empty text", "", "Failed to parse JSON binary data for gemelMainId: " },
    };

    for (const auto& c : cases)
    {
        // A new manager per case, so an engine found afterwards could not stem from an earlier
        // one.
        ModelsManager manager;
        const auto result = registerText (manager, c.text);
        ASSERT_TRUE (result.failed()) << c.name;
        EXPECT_TRUE (result.getErrorMessage().startsWith (c.expectedStart)) << c.name << ": " << result.getErrorMessage();
        EXPECT_EQ (manager.findEngine (mainId), nullptr) << c.name;
    }

    ModelsManager manager;
    EXPECT_TRUE (manager.registerJsonForType<AmpModels::Lstm32> (mainId, nullptr, 100).failed());
    EXPECT_EQ (manager.findEngine (mainId), nullptr);
}

TEST (ModelsManager, WeightsAreFoundAtTopLevelOrUnderStateDict)
{
    const auto weights = makeStateDict (2, 32);
    auto topLevel = weights;
    topLevel["model_data"] = { { "input_size", 2 } };
    auto both = topLevel;
    // With weights at the top level and an unusable state_dict beside them, building two instances
    // shows that the top level takes precedence.
    both["state_dict"] = { { "unused", 1 } };

    for (const auto& file : { makeModelFile (2, 32), topLevel, both })
    {
        ModelsManager manager;
        ASSERT_TRUE (registerText (manager, file.dump()).wasOk());
        auto* engine = manager.findEngine (mainId);
        ASSERT_NE (engine, nullptr);
        EXPECT_EQ (engine->identifier, mainId);
        ASSERT_TRUE (manager.prepare ({ 96000.0, 256, 2 }, false).wasOk());
        // One instance for each of the two channels in the prepare call.
        EXPECT_EQ (engine->getNumInstances(), 2);
    }
}

TEST (ModelsManager, EveryCompiledInModelRegistersAndBuilds)
{
    GemelConfig config;
    ASSERT_EQ (config.registrations.size(), 2u);

    ModelsManager manager;
    // All factories are registered before the first file, in a loop of their own.
    for (auto& r : config.registrations)
        r.registerFactory (manager, r.identifier);
    for (auto& r : config.registrations)
    {
        ASSERT_NE (r.data, nullptr) << r.identifier.toString() << " is missing from the resources";
        const auto result = r.registerJson (manager, r.identifier, r.data, r.size);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    }

    // Registering does not show that the weights fit their type, so prepare is run to build the
    // networks as well.
    ASSERT_TRUE (manager.prepare ({ 96000.0, 128, 2 }, false).wasOk());
    for (auto& r : config.registrations)
    {
        auto* engine = manager.findEngine (r.identifier);
        ASSERT_NE (engine, nullptr) << r.identifier.toString();
        EXPECT_EQ (engine->getNumInstances(), 2) << r.identifier.toString();
    }
}

TEST (ModelsManager, WeightsThatDoNotFitTheTypeBuildNoInstances)
{
    ModelsManager manager;
    // Registered as 32 units, but the file holds a 40-unit network: registration cannot see it.
    ASSERT_TRUE (registerText (manager, makeModelFile (2, 40).dump()).wasOk());
    const auto result = manager.prepare ({ 96000.0, 128, 2 }, true);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("gemelMainId"));
    // The engine itself stays registered after the failure; it just has no instances.
    EXPECT_EQ (manager.findEngine (mainId)->getNumInstances(), 0);
}

TEST (ModelsManager, NoiseBurstAt96kHz)
{
    ModelsManager manager;
    manager.setWarmUpSeed (1234u);
    manager.prepare ({ 96000.0, 128, 2 }, false);

    const auto burst = manager.generateNoiseBurst (0.3f, 0.05f, DecibelsFullScale { -60.0f });
    // 0.3 s of noise at 96 kHz is 28800 samples, followed by 0.05 s of silence, 4800 samples.
    ASSERT_EQ (burst.size(), 28800u + 4800u);

    float peakFirstHalf = 0.0f, peakLastTenth = 0.0f;
    for (size_t i = 0; i < 28800; ++i)
    {
        // -60 dBFS is an amplitude of 0.001, which the noise may reach but not exceed.
        EXPECT_LE (std::abs (burst[i]), 0.001f);
        if (i < 14400)
            peakFirstHalf = std::max (peakFirstHalf, std::abs (burst[i]));
        // The last 1440 noise samples, 15 ms, must lie below a tenth of the full level, while the
        // first half gets within one percent of it. The noise therefore fades out before the
        // silence.
        if (i >= 28800 - 1440)
            peakLastTenth = std::max (peakLastTenth, std::abs (burst[i]));
    }
    EXPECT_GT (peakFirstHalf, 0.00099f);
    EXPECT_LT (peakLastTenth, 0.0001f);
    for (size_t i = 28800; i < burst.size(); ++i)
        ASSERT_EQ (burst[i], 0.0f);

    // The first noise value of seed s is 48271 s mod (2^31 - 1).
    const auto d = (48271.0 * 1234.0);
    EXPECT_FLOAT_EQ (burst[0], (float) ((2.0 * (d - 1.0) / 2147483648.0 - 1.0) * 0.001));

    // A second call returns the same burst, so the generator starts again from the seed each time
    // instead of running on.
    EXPECT_EQ (manager.generateNoiseBurst (0.3f, 0.05f, DecibelsFullScale { -60.0f }), burst);
    manager.setWarmUpSeed (99u);
    EXPECT_NE (manager.generateNoiseBurst (0.3f, 0.05f, DecibelsFullScale { -60.0f }), burst);

    // At -100 dB and below the burst is exact silence, not very quiet noise.
    for (auto level : { -100.0f, -120.0f })
        for (auto sample : manager.generateNoiseBurst (0.3f, 0.05f, DecibelsFullScale { level }))
            ASSERT_EQ (sample, 0.0f);
}

TEST (ModelsManager, WarmUpLeavesWarmStatesAndColdPrepareLeavesResetOnes)
{
    const auto file = makeModelFile (2, 32);
    AmpModels::Lstm32 reference;
    ASSERT_TRUE (neural::loadRecurrentModel (file["state_dict"], reference).wasOk());
    // Taken from a freshly loaded network outside the manager, as the value a cold instance has to
    // reproduce.
    const auto coldOutput = firstOutput (reference, 0.1f, 0.5f);

    // Builds a new manager for each call with the same seed, gain and file, so results can differ
    // only through warmUp and channel. processModel works in place, so the output is read back
    // from x.
    auto channelOutput = [&] (bool warmUp, int channel) {
        ModelsManager manager;
        manager.setWarmUpSeed (7u);
        manager.warmUpGainParam = 0.5f;
        registerText (manager, file.dump());
        manager.prepare ({ 96000.0, 128, 2 }, warmUp);
        float x[1] { 0.1f }, gain[1] { 0.5f };
        manager.findEngine (mainId)->processModel (channel, x, gain, 1);
        return x[0];
    };

    for (int channel : { 0, 1 })
    {
        // Exact equality is intended: a cold instance must return the bare network's first output
        // bit for bit. After warm-up the same input gives another value, because the recurrent
        // state has moved.
        EXPECT_EQ (channelOutput (false, channel), coldOutput) << channel;
        EXPECT_NE (channelOutput (true, channel), coldOutput) << channel;
        EXPECT_EQ (channelOutput (true, channel), channelOutput (true, channel)) << "a fixed seed warms up the same way";
    }

    EXPECT_EQ (channelOutput (true, 0), channelOutput (true, 1)) << "every channel warms up to the same state";
}

TEST (ModelsManager, OneChannelBuildsOneInstance)
{
    ModelsManager manager;
    registerText (manager, makeModelFile (2, 32).dump());
    manager.prepare ({ 96000.0, 64, 1 }, true);
    auto* engine = manager.findEngine (mainId);
    EXPECT_EQ (engine->getNumInstances(), 1);
    // The filter has state for a second channel even when one is prepared. It must stay at zero,
    // as warm-up has no business with a channel that is not in use.
    EXPECT_EQ (engine->outputFilter.s1[1], 0.0f);
    EXPECT_EQ (engine->outputFilter.s2[1], 0.0f);
}

TEST (ModelsManager, OutputHighPassRemovesDcAndPassesAudio)
{
    KorvaneDigital::ModelOutputHighPass filter;
    filter.prepare (96000.0);
    // Four seconds of a constant 0.5, which has to decay by a factor of 500 to pass.
    std::vector<float> dc (96000 * 4, 0.5f);
    filter.process (0, dc.data(), (int) dc.size());
    EXPECT_LT (std::abs (dc.back()), 0.001f);
    EXPECT_EQ (filter.s1[1], 0.0f) << "channel 1 is untouched";

    std::vector<float> tone (9600);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = std::sin (2.0f * 3.1415927f * 1000.0f * (float) i / 96000.0f);
    // Clears what the DC run left behind, so the tone starts from rest.
    filter.reset();
    auto filtered = tone;
    filter.process (1, filtered.data(), (int) filtered.size());
    // The first 50 ms are skipped for the filter's onset. Comparing sample by sample limits the
    // phase shift at 1 kHz as well as the change in level.
    for (size_t i = 4800; i < tone.size(); ++i)
        ASSERT_NEAR (filtered[i], tone[i], 0.01f);
}
