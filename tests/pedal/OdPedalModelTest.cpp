/*
 * Checks the network model and the DC blocker on their own, without the processor around them. A
 * model is loaded from JSON text, prepared with a recurrent delay and a rate, and then fed sample
 * by sample; two tests compare a pair of instances taken through different histories or rates. The
 * edited loading cases start from the embedded 48 kHz file, so a failure can be put down to the
 * one thing changed in it.
 */
#include <gtest/gtest.h>

#include "PedalTestHelpers.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>

using namespace pedal_test;

namespace
{
using Model = kx::OdPedalModel<12>;

std::string model48Text()
{
    return resourceText (BinaryData::Brightdrive_Pedal_v3_Gain02_EQv2_48_json, BinaryData::Brightdrive_Pedal_v3_Gain02_EQv2_48_jsonSize);
}

/** The 48 kHz model file with one change made to its parsed form. */
std::string editedModel (const std::function<void (nlohmann::json&)>& edit)
{
    auto json = nlohmann::json::parse (model48Text());
    edit (json);
    return json.dump();
}
} // namespace

TEST (OdPedalModel, UnreadableFilesFailWithAReasonAndLeaveTheModelUnloaded)
{
    struct Case { const char* what; std::string text; };
    // 1.0e300 is a valid JSON number but lies far above the largest float, about 3.4e38, and the
    // quoted 0.5 must not be converted; both have to be refused, not clamped or guessed.
    const Case cases[] {
        { "empty", "" },
        { "not JSON", "{\"state_dict\": {\"rec.weight_ih_l0\": [[0.1]" },
        { "no weights", "{\"model_data\": {}}" },
        { "missing dense bias", editedModel ([] (auto& j) { j["state_dict"].erase ("lin.bias"); }) },
        { "short recurrent weights", editedModel ([] (auto& j) { j["state_dict"]["rec.weight_hh_l0"].erase (0); }) },
        { "text for a number", editedModel ([] (auto& j) { j["state_dict"]["rec.bias_ih_l0"][3] = "0.5"; }) },
        { "beyond float range", editedModel ([] (auto& j) { j["state_dict"]["lin.weight"][0][2] = 1.0e300; }) },
        { "wrong cell count", editedModel ([] (auto& j) { j["state_dict"]["lin.weight"][0].push_back (0.1); }) },
    };

    for (const auto& c : cases)
    {
        Model model;
        // A good load first sets the loaded flag, so the check below proves that a failed load
        // clears it.
        ASSERT_TRUE (model.loadFromJson (BinaryData::Brightdrive_Pedal_v3_Gain02_EQv2_48_json,
                                         BinaryData::Brightdrive_Pedal_v3_Gain02_EQv2_48_jsonSize).wasOk());

        const auto result = model.loadFromJson (c.text.data(), (int) c.text.size());
        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_FALSE (result.getErrorMessage().isEmpty()) << c.what;
        EXPECT_FALSE (model.loaded) << c.what;
    }

    Model model;
    EXPECT_TRUE (model.loadFromJson (nullptr, 100).failed());
    EXPECT_FALSE (model.loaded);
}

TEST (OdPedalModel, WarmUpSettlesToTheSameQuietStateEveryTime)
{
    const auto text = model48Text();
    Model first, second;
    for (auto* model : { &first, &second })
    {
        ASSERT_TRUE (model->loadFromJson (text.data(), (int) text.size()).wasOk());
        model->prepare (1, 48000.0);
    }

    // The second model is disturbed first: the warm-up must start from a cleared state.
    for (int i = 0; i < 5000; ++i)
        second.processSample (0.8f * (float) std::sin (0.05 * i));

    first.warmUp();
    second.warmUp();

    double sum = 0.0;
    for (int i = 0; i < 512; ++i)
    {
        const auto a = first.processSample (0.0f);
        ASSERT_EQ (a, second.processSample (0.0f)) << i;
        sum += a;
    }
    // The sum is signed: a ripple around zero cancels out, whereas a constant offset would stay in
    // the mean.
    EXPECT_LT (std::abs (sum / 512.0), 1.0e-4);
}

TEST (OdPedalModel, RecurrentDelayStretchesTheNetworksMemory)
{
    const auto text = model48Text();
    Model atTrainingRate, twiceTheRate;
    for (auto* model : { &atTrainingRate, &twiceTheRate })
        ASSERT_TRUE (model->loadFromJson (text.data(), (int) text.size()).wasOk());

    atTrainingRate.prepare (1, 48000.0);
    twiceTheRate.prepare (2, 96000.0);
    EXPECT_EQ (atTrainingRate.getDelay(), 1);
    EXPECT_EQ (twiceTheRate.getDelay(), 2);

    // A signal held for two samples at twice the rate walks the same network states as the
    // signal once at the training rate (apart from the DC blockers' slightly different rates).
    float worst = 0.0f, largest = 0.0f;
    // With a delay of 2 the network reads its state from two calls back, so the even and odd calls
    // form two separate chains. Both get the same x and take one step per pass, which is why the
    // second call can be compared with the single one.
    for (int i = 0; i < 4000; ++i)
    {
        const auto x = 0.5f * (float) std::sin (0.013 * i) * (float) std::sin (0.0007 * i);
        const auto expected = atTrainingRate.model.forward (&x);
        twiceTheRate.model.forward (&x);
        const auto held = twiceTheRate.model.forward (&x);
        worst = juce::jmax (worst, std::abs (held - expected));
        largest = juce::jmax (largest, std::abs (expected));
    }
    // Without this a network that puts out next to nothing would pass the comparison below.
    EXPECT_GT (largest, 0.05f);
    EXPECT_LT (worst, 1.0e-5f);
}

TEST (DcBlocker, RemovesOffsetAndPassesTheGuitarBand)
{
    for (const double rate : { 44100.0, 192000.0 })
    {
        kx::DcBlocker blocker;
        blocker.prepare (rate);

        // A step of 0.5 has decayed to nothing within three seconds.
        float last = 1.0f;
        for (int i = 0; i < (int) (3.0 * rate); ++i)
            last = blocker.processSample (0.5f);
        EXPECT_LT (std::abs (last), 1.0e-5f) << rate;

        // 82 Hz (a low E) passes at unity gain.
        blocker.reset();
        // The first two seconds let the filter settle. At 44.1 kHz a period spans about 538
        // samples, so the sampled peak misses the true one by less than 2.0e-5, well within the
        // tolerance.
        float peak = 0.0f;
        for (int i = 0; i < (int) (3.0 * rate); ++i)
        {
            const auto y = blocker.processSample ((float) std::sin (juce::MathConstants<double>::twoPi * 82.0 * i / rate));
            if (i > (int) (2.0 * rate))
                peak = juce::jmax (peak, std::abs (y));
        }
        EXPECT_NEAR (peak, 1.0f, 1.0e-3f) << rate;
    }
}
